// CSV after RFC 4180: quoted fields, doubled quotes, embedded line breaks, CRLF records, and a UTF-8
// byte-order mark so that spreadsheet programs read Arabic correctly.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::devices {

using CsvRow = std::vector<std::string>;

class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One record per row, fields separated by `delimiter`, records ended by CRLF. A field is quoted when it
// holds the delimiter, a quote, a line break, or space at either end; a row of one empty field is
// written as "" so that it stays a record.
std::string csv_encode(const std::vector<CsvRow>& rows, bool byte_order_mark = true, char delimiter = ',');

// Reads records ended by CRLF, LF or CR; a leading byte-order mark is skipped and blank lines give no
// record. Throws CsvError on a quoted field that never closes.
std::vector<CsvRow> csv_decode(std::string_view text, char delimiter = ',');

// Whole-file forms; writing goes through a staging file, so a failure leaves no partial file. Both
// throw CsvError with the reason.
void write_csv(const std::filesystem::path& path, const std::vector<CsvRow>& rows, char delimiter = ',');
std::vector<CsvRow> read_csv(const std::filesystem::path& path, char delimiter = ',');

}  // namespace orvessa::devices
