// Consistent copies of the live database file through SQLite's online backup.
#pragma once
#include <filesystem>

namespace orvessa {

class Database;

// Copies every committed page, including those still in the write-ahead log, into `target`
// (replaced when it exists). Safe while other connections read and write.
void backup_to_file(Database& db, const std::filesystem::path& target);

}  // namespace orvessa
