// Importing another program's SQLite file: its tables found by likely names, read without ever writing to it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::external_import {

Json import_external_sqlite_db(Database& db, const std::filesystem::path& path, std::optional<int64_t> user_id);

}  // namespace orvessa::external_import
