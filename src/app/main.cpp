#include "core/database/schema.h"
#include "core/permissions.h"
#include "services/users.h"

#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    (void)argc;
    (void)argv;
    try {
        init_db();
        seed_permissions();
        ensure_first_admin();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Start-up failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
