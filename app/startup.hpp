// Process start-up steps shared by the desktop program and its headless run.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace orvessa {

class Database;

// Removes SSLKEYLOGFILE so that no library writes TLS session keys to a file.
void prepare_process_environment();

// Starts the customer display process (beside this program) when customer_display_enabled is "1" in the
// store at `db_path` (the store this run opens); failures are printed only. Returns the process id, 0 when
// none was started.
int launch_customer_display_if_enabled(const std::filesystem::path& db_path);

// sync_interval_seconds read as a number (8 when it is not one), clamped to 5 ... 120 seconds.
int sync_interval_seconds(const std::optional<std::string>& setting);

}  // namespace orvessa
