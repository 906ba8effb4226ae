// The local error log (errors.log) and crash log (crash_log.txt). Nothing is ever sent anywhere.
#pragma once
#include <filesystem>
#include <string>

#include "store/core/paths.hpp"  // error_log_folder

namespace orvessa {

class Database;

class CrashReporter {
public:
    // Records the error with device, OS and context; inside a catch block the exception being handled is named.
    void report_error(const std::string& error, const std::string& context);
    void report_startup();
    // Replaces the process-wide terminate handler: logs the uncaught exception, then calls the old handler.
    void install_global_handler();
    bool is_enabled() const { return true; }
    bool setup_from_db(Database& db);

    std::filesystem::path log_file() const;
    // Tests point the log elsewhere; empty restores the default.
    void set_log_folder(std::filesystem::path folder) { m_folder_override = std::move(folder); }

private:
    void append_record(const std::string& message);
    std::filesystem::path m_folder_override;
};

CrashReporter& get_reporter();

// Appends a fatal crash to crash_log.txt in the current folder; write errors are ignored.
void write_crash_log(const std::string& details);

// Describes the exception currently being handled (type, message and a native stack), or "" outside a handler.
std::string describe_current_exception();

}  // namespace orvessa
