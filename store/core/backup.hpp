// Consistent copies of the live database file through SQLite's online backup, and restoring one of them.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace orvessa {

class Database;
class OperationRegistry;

// Copies every committed page, including those still in the write-ahead log, into `target`
// (replaced when it exists). Safe while other connections read and write.
void backup_to_file(Database& db, const std::filesystem::path& target);

// The folder of `backup_path` (default "backups"); a relative path is taken under the database file's folder.
std::filesystem::path configured_backup_folder(Database& db);
// A manual backup: orvessa_backup_YYYYMMDD_HHMMSS.db in `folder`, created when missing.
std::filesystem::path create_backup(Database& db, const std::filesystem::path& folder);
// The names of the .db files in `folder`, newest first (the names carry the time); empty when it is missing.
std::vector<std::string> list_backups(const std::filesystem::path& folder);

// Throws UserError unless `file` is a sound store of this program (integrity check and its own tables).
void check_backup_file(const std::filesystem::path& file);

struct RestoreOutcome {
    std::filesystem::path safety_copy;  // the store as it was before, beside the live file
};
// Replaces the live store's content with `file`: checks it, keeps a safety copy of the current store, writes
// the backup into the live file through the online backup (so no old log page can mix in), then initializes.
// Any failure leaves the live store as it was. Long-running work holding connections should stop first.
RestoreOutcome restore_from_file(Database& db, const std::filesystem::path& file);

// create_backup, list_backups, restore_backup (a file of the backup folder, by name).
void register_backup_operations(OperationRegistry& registry);

}  // namespace orvessa
