#include "core/app_paths.h"
#include "core/database/schema.h"
#include "core/instance_lock.h"
#include "core/permissions.h"
#include "services/admin/backup_service.h"
#include "services/admin/users.h"
#include "ui/shell/database_preparation.h"
#include "ui/shell/login_loop.h"

#include <QApplication>

#include <exception>
#include <optional>

int main(int argc, char *argv[])
{
    // An installation that keeps the data elsewhere has the folder made on the first start.
    std::optional<QString> failure;
    if (const QString error = ensure_app_dir(); !error.isEmpty())
        failure = error;

    // One copy of the program per folder, taken before pos.db is touched. The lock lives until
    // the process ends.
    InstanceLock lock;
    bool second_copy = false;
    if (!failure) {
        second_copy = !lock.acquire(instance_lock_path()) && lock.error().isEmpty();
        if (!second_copy && !lock.held())
            failure = lock.error();
    }

    // The application object exists from here on, so a refusal can be shown in a box, and a
    // long first preparation of the database in a window.
    QApplication app(argc, argv);
    bool created = false;
    if (!second_copy && !failure) {
        try {
            // What a backup or restore killed part-way left: copies of the data, half archives.
            remove_backup_leftovers();
            prepare_database();
            init_db();
            seed_permissions();
            created = ensure_first_admin();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    if (second_copy)
        return report_already_running(get_app_dir());
    if (failure)
        return report_startup_failure(*failure);
    return run_application(created);
}
