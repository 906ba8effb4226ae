// Start-up and exit backups of the database file, with their policies and retention.
#pragma once
#include <filesystem>
#include <optional>

namespace orvessa {

class Database;

struct BackupOutcome {
    std::filesystem::path file;
    bool used_fallback = false;
};

// Start-up backup by the auto_backup_interval policy; nothing when the policy says no.
// Errors are printed and the store stays usable.
std::optional<BackupOutcome> perform_auto_backup(Database& db);
// Keeps the `keep_count` newest orvessa_auto_backup_*.db files; FALLBACK_ copies are never touched.
void cleanup_old_backups(const std::filesystem::path& backup_dir, int keep_count = 10);
// Exit backup, only under the "on_close" policy; keeps the 5 newest.
std::optional<std::filesystem::path> perform_exit_backup(Database& db);

// Whether a start-up backup is due today under `policy` given the last backup day.
bool auto_backup_due(const std::string& policy, const std::string& last_backup_date, const std::string& today);

}  // namespace orvessa
