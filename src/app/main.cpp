#include "core/database/schema.h"
#include "core/permissions.h"
#include "services/users.h"
#include "ui/login_loop.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    bool created = false;
    try {
        init_db();
        seed_permissions();
        created = ensure_first_admin();
    } catch (const std::exception &e) {
        // Nothing can be shown before the application object exists.
        std::fprintf(stderr, "Start-up failed: %s\n", e.what());
        return 1;
    }
    QApplication app(argc, argv);
    return run_application(created);
}
