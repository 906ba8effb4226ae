// Start-up helpers: environment, customer display launch, synchronisation interval.
#include "app/startup.hpp"

#include <spawn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "store/core/database.hpp"
#include "store/core/paths.hpp"
#include "store/core/log.hpp"

extern char** environ;

namespace orvessa {

void prepare_process_environment() { ::unsetenv("SSLKEYLOGFILE"); }

int launch_customer_display_if_enabled(const std::filesystem::path& db_path) {
    try {
        // A store that does not exist yet has the display switched off; opening it here would make an empty file.
        std::error_code missing;
        if (!std::filesystem::exists(db_path, missing)) return 0;
        Database db(db_path.string());  // no initialize: only one setting is read
        if (db.get_setting("customer_display_enabled", "0").value_or("0") != "1") return 0;
        std::string program = (program_folder() / "orvessa-customer-display").string();
        char* argv[] = {program.data(), nullptr};
        pid_t child = 0;
        int code = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
        if (code != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(code));
        return static_cast<int>(child);
    } catch (const std::exception& error) {
        log::debug("Failed to launch customer display", error.what());
    }
    return 0;
}

int sync_interval_seconds(const std::optional<std::string>& setting) {
    double seconds = 8;
    if (setting) {
        try {
            size_t used = 0;
            double parsed = std::stod(*setting, &used);
            if (used == setting->size() && std::isfinite(parsed)) seconds = parsed;
        } catch (...) {
        }
    }
    return static_cast<int>(std::clamp(seconds, 5.0, 120.0));
}

}  // namespace orvessa
