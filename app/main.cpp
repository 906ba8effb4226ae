// orvessa: the program's entry. Until the desktop window exists it runs the start-up path without a
// window: store opened and initialised, start-up backup, error log, then the exit backup.
#include <chrono>
#include <iostream>
#include <thread>

#include "app/backups.hpp"
#include "app/crash_reporter.hpp"
#include "app/single_instance.hpp"
#include "app/startup.hpp"
#include "app/workstation_id.hpp"
#include "store/core/database.hpp"
#include "store/core/paths.hpp"

using namespace orvessa;

int main() {
    prepare_process_environment();
    auto lock = SingleInstanceLock::acquire(SingleInstanceLock::default_lock_file());
    if (!lock) return 0;  // another copy is running: leave silently

    try {
        launch_customer_display_if_enabled();
        Database db;
        db.initialize();
        perform_auto_backup(db);
        if (get_reporter().setup_from_db(db)) get_reporter().report_startup();

        std::string machine = workstation_id(data_folder());
        std::cout << "Orvessa POS\n"
                  << "Data folder: " << data_folder().string() << "\n"
                  << "Database: " << db.db_path() << "\n"
                  << "Error log: " << get_reporter().log_file().string() << "\n"
                  << "Workstation: " << machine << "\n"
                  << "Language: " << db.get_setting("language", "ar").value_or("ar") << std::endl;

        perform_exit_backup(db);
        return 0;
    } catch (...) {
        std::string details = describe_current_exception();
        write_crash_log(details);
        std::cout << "FATAL ERROR: " << details << std::endl;
        get_reporter().report_error(details, "FATAL - Application Crash");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return 1;
    }
}
