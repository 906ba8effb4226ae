// Tables read from an imported file: a name (the sheet, or the file's stem) and rows of text cells, the first
// row holding the headers.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::external_import {

struct ImportTable {
    std::string name;
    std::vector<std::vector<std::string>> rows;
};

// RFC 4180 text with or without a UTF-8 byte-order mark; the delimiter (comma, semicolon, tab or bar) is the
// one the header line uses most outside quotes.
ImportTable read_csv_table(std::string_view text, std::string name);
ImportTable read_csv_file(const std::filesystem::path& path);

// Workbooks (.xlsx, .xls) are read by a reader the program installs at start-up (the spreadsheet libraries
// live above the store); without one, a workbook fails as unreadable.
using WorkbookReader = std::function<std::vector<ImportTable>(const std::filesystem::path& path)>;
void install_workbook_reader(WorkbookReader reader);
std::vector<ImportTable> read_workbook(const std::filesystem::path& path);

}  // namespace orvessa::external_import
