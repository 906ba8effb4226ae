// Import of a terminal's CSV export: column names vary between terminal models, so each column has aliases.
#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/hr/biometric_logs.hpp"
#include "store/hr/time_of_day.hpp"

namespace orvessa::hr {

namespace {

using Record = std::vector<std::string>;

// Records of comma-separated text: quoted fields may hold commas, doubled quotes and line breaks.
std::vector<Record> csv_records(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<Record> records;
    Record record;
    std::string field;
    bool quoted = false, row_has_content = false;
    auto end_field = [&] {
        record.push_back(std::move(field));
        field.clear();
    };
    auto end_record = [&] {
        end_field();
        if (row_has_content) records.push_back(std::move(record));
        record.clear();
        row_has_content = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            end_record();
            continue;
        }
        row_has_content = true;
        if (c == '"') quoted = true;
        else if (c == ',') end_field();
        else field += c;
    }
    end_record();
    return records;
}

// The index of the first alias present in the header, if any.
template <size_t N>
std::optional<size_t> column_of(const Record& header, const std::array<const char*, N>& aliases) {
    for (const char* alias : aliases)
        for (size_t i = 0; i < header.size(); ++i)
            if (ascii_lower(trim_text(header[i])) == alias) return i;
    return std::nullopt;
}

constexpr std::array<const char*, 5> kEmployeeColumns = {"employee_id", "biometric_id", "code", "emp_code",
                                                         "employee_code"};
constexpr std::array<const char*, 4> kTimeColumns = {"timestamp", "log_time", "datetime", "time"};
constexpr std::array<const char*, 2> kEventColumns = {"event", "action"};

std::string event_word(const Record& row, std::optional<size_t> column) {
    if (!column || *column >= row.size()) return "auto";
    std::string word = ascii_lower(trim_text(row[*column]));
    return word == "in" || word == "out" ? word : "auto";
}

}  // namespace

CsvImportResult import_biometric_csv(Database& db, std::string_view csv_text, const std::string& source_file,
                                     const std::optional<std::string>& device_id) {
    std::vector<Record> records = csv_records(csv_text);
    CsvImportResult result;
    if (records.empty()) return result;
    const Record& header = records.front();
    auto employee_column = column_of(header, kEmployeeColumns);
    auto time_column = column_of(header, kTimeColumns);
    auto event_column = column_of(header, kEventColumns);

    WriteTransaction tx(db);
    for (size_t r = 1; r < records.size(); ++r) {
        const Record& row = records[r];
        if (!employee_column || !time_column || *employee_column >= row.size() || *time_column >= row.size()) {
            ++result.skipped;
            continue;
        }
        std::string terminal_id = trim_text(row[*employee_column]);
        auto log_time = read_punch_time(row[*time_column]);
        if (terminal_id.empty() || !log_time) {
            ++result.skipped;
            continue;
        }
        Punch punch{terminal_id, *log_time, event_word(row, event_column)};
        if (record_punch(db, punch, result.range, device_id, source_file) == PunchOutcome::Inserted) ++result.inserted;
        else ++result.skipped;
    }
    tx.commit();
    if (result.inserted > 0) sync_logs_to_attendance(db, result.range.from, result.range.to);
    return result;
}

CsvImportResult import_biometric_csv_file(Database& db, const std::filesystem::path& path,
                                          const std::optional<std::string>& device_id) {
    std::error_code error;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    bool readable = std::filesystem::is_regular_file(path, error) && file;
    if (readable && std::filesystem::file_size(path, error) > 0) readable = static_cast<bool>(content << file.rdbuf());
    if (!readable || file.bad())
        throw UserError("file_unreadable", "تعذر قراءة الملف: " + path.filename().string(),
                        "The file could not be read: " + path.filename().string());
    return import_biometric_csv(db, content.str(), path.filename().string(), device_id);
}

}  // namespace orvessa::hr
