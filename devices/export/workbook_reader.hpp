// Reading workbooks for the external data import: XLSX through minizip and pugixml, XLS through FreeXL.
#pragma once
#include <filesystem>
#include <vector>

#include "store/import/import_tables.hpp"

namespace orvessa::devices {

// One table per sheet, every value as text (numbers as the workbook stores them), empty cells as "".
// Throws std::runtime_error with the reason when the file cannot be read.
std::vector<external_import::ImportTable> read_xlsx(const std::filesystem::path& path);
std::vector<external_import::ImportTable> read_xls(const std::filesystem::path& path);
// By extension (.xlsx or .xls).
std::vector<external_import::ImportTable> read_workbook_file(const std::filesystem::path& path);

// Gives the store's import this reader; programs call it once at start-up.
void install_workbook_reader();

}  // namespace orvessa::devices
