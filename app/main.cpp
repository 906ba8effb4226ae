// orvessa: the desktop program. Process start (single instance, customer display), then the window's
// start-up sequence, the routes and, on close, the exit backup.
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

#include "app/section_screens.hpp"
#include "ui/assistant/assistant_screens.hpp"
#include "app/backups.hpp"
#include "app/crash_reporter.hpp"
#include "app/single_instance.hpp"
#include "app/startup.hpp"
#include "app/store_choice.hpp"
#include "app/workstation_id.hpp"
#include "devices/biometric/zk_terminal_client.hpp"
#include "devices/printing/workstation_printer.hpp"
#include "devices/export/workbook_reader.hpp"
#include "i18n/language.hpp"
#include "net/lan_server_switch.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/database.hpp"
#include "ui/customer_display/customer_display_view.hpp"
#include "ui/pos/checkout/printer_receipt_service.hpp"
#include "store/core/paths.hpp"
#include "ui/shell/app_window.hpp"
#include "ui/common/background.hpp"
#include "ui/common/outside_services.hpp"
#include "ui/common/theme.hpp"
#include "store/core/log.hpp"

using namespace orvessa;
namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path data_folder;  // holds the database (unless custom_db_path says otherwise), config and workstation id
    fs::path db_path;      // the database file of that folder
    bool custom_folder = false;
    bool exit_after_startup = false;  // close the window as soon as the first screen is up (tests, timing)
    bool report_ready_time = false;
};

bool env_flag(const char* name) {
    const char* value = std::getenv(name);
    return value && std::string(value) == "1";
}

Options parse_options(int argc, char** argv) {
    Options options;
    if (const char* folder = std::getenv("ORVESSA_DATA_DIR"); folder && *folder) {
        options.data_folder = folder;
        options.custom_folder = true;
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--data-dir" && i + 1 < argc) {
            options.data_folder = argv[++i];
            options.custom_folder = true;
        } else if (arg.rfind("--data-dir=", 0) == 0) {
            options.data_folder = arg.substr(11);
            options.custom_folder = true;
        }
    }
    // A given folder is the whole store: nothing is read from, or made in, the default data folder.
    if (options.custom_folder) {
        fs::create_directories(options.data_folder);
        options.db_path = resolve_database_path(options.data_folder);
    } else {
        options.data_folder = data_folder();
        options.db_path = get_database_path();
    }
    options.exit_after_startup = env_flag("ORVESSA_EXIT_AFTER_STARTUP");
    options.report_ready_time = env_flag("ORVESSA_REPORT_READY_TIME");
    return options;
}

std::string computer_name() {
    for (const char* name : {"COMPUTERNAME", "HOSTNAME"})
        if (const char* value = std::getenv(name); value && *value) return value;
    char host[256] = {};
    return gethostname(host, sizeof host - 1) == 0 ? host : "";
}

// The Qt layer cannot start (no platform plugin and the like): that is a broken installation.
void on_qt_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
    log::debug("QT", message.toStdString());
    if (type != QtFatalMsg) return;
    write_crash_log(message.toStdString());
    log::debug("", "خطأ في التثبيت: أحد مكونات واجهة البرنامج مفقود، يرجى إعادة تثبيت البرنامج باستخدام المثبت المحدث.");
    std::_Exit(1);
}

int run_window(QApplication& app, const Options& options) {
    // 1. The window.
    ui::WindowContext context;
    ui::register_section_screens();
    context.assistant = ui::make_window_assistant(context);
    ui::AppWindow window(context);
    // The "/customer-display" route: the same screen as the display program, fed by the till's messages.
    window.customer_display_builder = [](ui::WindowContext& window_context, QWidget* parent) -> QWidget* {
        auto* display = new ui::CustomerDisplayView(window_context.currency, parent);
        display->subscribe(window_context.messages);
        return display;
    };
    ui::style_application_window(&window);

    // 2-3. The store: a LAN client's remote store when admin_ip is set and the administrator answers.
    std::string machine_id = workstation_id(options.data_folder);
    StoreChoice choice = choose_store(options.data_folder, options.db_path, machine_id);
    Store& db = choice.store();
    // However the window ends (closed, or the event loop quit), work that still uses the store stops before
    // the store closes: this guard is destroyed before `choice`.
    struct StopStoreUsers {
        ~StopStoreUsers() {
            ui::finish_background_work();
            net::lan_server_switch().turn_off();
            ui::pos::set_receipt_service(nullptr);
        }
    } stop_store_users;
    // The till prints receipts and opens the drawer through the devices this workstation's settings name.
    ui::pos::set_receipt_service(ui::pos::make_printer_receipt_service(db));
    devices::set_workstation_printer(devices::read_workstation_printer(options.data_folder));

    // 4. Permissions (the server seeds its own).
    if (choice.local) db.call(Actor::local_owner(), "init_default_permissions", Json::array(), Json::object());

    // 6. Language and currency.
    std::string language = db.get_setting("language", "ar").value_or("ar");
    if (language != "ar" && language != "en") language = "ar";
    i18n::install_arabic_translator();
    i18n::switch_language(language);
    QApplication::setLayoutDirection(i18n::is_rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    i18n::set_currency(db.get_setting("currency", "ILS").value_or("ILS"));

    // 7. The window store.
    context.db = &db;
    context.machine_id = machine_id;
    context.computer_name = computer_name();
    context.language = language;
    context.currency = i18n::get_currency();

    // 8. The error log.
    bool log_ready = false;
    if (choice.local) {
        log_ready = get_reporter().setup_from_db(*choice.local);
    } else {
        try {
            get_reporter().install_global_handler();
            log_ready = true;
        } catch (...) {
        }
    }
    if (log_ready) {
        get_reporter().report_startup();
        log::set_error_sink([](std::string_view tag, std::string_view message) {
            get_reporter().report_error(std::string(message), std::string(tag));
        });
    }

    // 9. The language pack state of this workstation.
    try {
        db.call(Actor::local_owner(), "sync_client_language_pack", Json::array({machine_id, language}), Json::object());
    } catch (const std::exception& error) {
        log::debug("LANG_PACK_SYNC_WARN", error.what());
    }

    // 10. Cloud synchronisation (local store only: a LAN client never runs its own).
    ui::UnconfiguredSync sync;
    if (choice.local) {
        sync.start(sync_interval_seconds(db.get_setting("sync_interval_seconds")));
        context.sync_engine = &sync;
    }

    // A server left switched on comes back with the program (the settings show the switch as it was left).
    if (Database* local = choice.local.get(); local && local->get_setting("lan_server_enabled", "0").value_or("0") == "1")
        ui::run_in_background(&window, [local]() -> std::function<void()> {
            net::LanServerOptions options;
            options.port = net::configured_lan_port();
            net::lan_server_switch().turn_on(*local, options);
            local->close_connection();  // this pool thread's connection
            return {};
        });

    std::cout << "Orvessa POS\n"
              << "Data folder: " << options.data_folder.string() << "\n"
              << "Database: " << (choice.local ? choice.local->db_path() : choice.remote->db_path()) << "\n"
              << "Error log: " << get_reporter().log_file().string() << "\n"
              << "Workstation: " << machine_id << "\n"
              << "Language: " << language << std::endl;

    // 11. Close: the start-up backup may still be running; then the exit backup.
    window.on_close = [&choice] {
        ui::finish_background_work();
        net::lan_server_switch().turn_off();  // its connections use the store, which ends with this window
        if (choice.local) perform_exit_backup(*choice.local);  // a LAN client makes no backups
    };

    // 12. First route.
    window.go(db.get_setting("setup_completed").value_or("") == "1" ? "/login" : "/setup");
    window.show();

    // 5. The start-up backup runs beside the window: it reads through its own connection and SQLite's
    // online backup, so the first screen never waits for a copy of a large file.
    if (Database* local = choice.local.get())
        ui::run_in_background(&window, [local]() -> std::function<void()> {
            perform_auto_backup(*local);
            local->close_connection();  // this pool thread's connection
            return {};
        });

    QTimer::singleShot(0, &window, [&window, &options] {
        if (options.report_ready_time) {
            window.repaint();
            auto now = std::chrono::system_clock::now().time_since_epoch();
            log::debug("READY_AT_NS", std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        }
        if (options.exit_after_startup) window.close();
    });
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    prepare_process_environment();
    orvessa::devices::install_zk_terminal_client();
    orvessa::devices::install_workbook_reader();
    auto lock = SingleInstanceLock::acquire(SingleInstanceLock::default_lock_file());
    if (!lock) return 0;  // another copy is running: leave silently

    Options options = parse_options(argc, argv);
    launch_customer_display_if_enabled(options.db_path);
    qInstallMessageHandler(on_qt_message);
    try {
        QApplication app(argc, argv);
        ui::apply_theme(app);
        return run_window(app, options);
    } catch (...) {
        std::string details = describe_current_exception();
        write_crash_log(details);
        log::debug("FATAL ERROR", details);
        get_reporter().report_error(details, "FATAL - Application Crash");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return 1;
    }
}
