// Importing spreadsheets (CSV, XLSX, XLS): sheets classified by name and headers, rows by their dataset.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "store/core/json.hpp"
#include "store/import/import_tables.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::external_import {

// The tables as read; `file_name` names the source for the vendor profile and the result.
Json import_tables(Database& db, const std::vector<ImportTable>& tables, const std::string& file_name,
                   std::optional<int64_t> user_id);
Json import_external_tabular_file(Database& db, const std::filesystem::path& path, std::optional<int64_t> user_id);

}  // namespace orvessa::external_import
