// RFC 4180 CSV encoding and decoding.
#include "devices/csv/csv.hpp"

#include <fstream>
#include <sstream>

#include "devices/export/staged_file.hpp"

namespace orvessa::devices {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool needs_quotes(const std::string& field, char delimiter) {
    if (field.empty()) return false;
    if (field.front() == ' ' || field.back() == ' ' || field.front() == '\t' || field.back() == '\t') return true;
    return field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string::npos;
}

void append_field(std::string& out, const std::string& field, char delimiter) {
    if (!needs_quotes(field, delimiter)) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string csv_encode(const std::vector<CsvRow>& rows, bool byte_order_mark, char delimiter) {
    std::string out;
    if (byte_order_mark) out += kByteOrderMark;
    for (const CsvRow& row : rows) {
        if (row.size() == 1 && row.front().empty()) {
            out += "\"\"";
        } else {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i) out += delimiter;
                append_field(out, row[i], delimiter);
            }
        }
        out += "\r\n";
    }
    return out;
}

std::vector<CsvRow> csv_decode(std::string_view text, char delimiter) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool row_has_content = false;  // a blank line gives no record
    size_t line = 1;
    size_t pos = 0;
    auto end_record = [&] {
        if (row_has_content || !row.empty()) {
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
        }
        row.clear();
        field.clear();
        row_has_content = false;
    };
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '"' && field.empty()) {
            size_t opened_at = line;
            ++pos;
            row_has_content = true;
            for (;;) {
                if (pos >= text.size()) throw CsvError("CSV quoted field opened on line " + std::to_string(opened_at) + " never closes");
                char q = text[pos++];
                if (q == '"') {
                    if (pos < text.size() && text[pos] == '"') {
                        field += '"';
                        ++pos;
                        continue;
                    }
                    break;
                }
                if (q == '\n') ++line;
                field += q;
            }
            continue;  // whatever follows the closing quote up to the delimiter is kept as written
        }
        ++pos;
        if (c == delimiter) {
            row.push_back(std::move(field));
            field.clear();
            row_has_content = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
            ++line;
            end_record();
        } else {
            field += c;
            row_has_content = true;
        }
    }
    end_record();
    return rows;
}

void write_csv(const std::filesystem::path& path, const std::vector<CsvRow>& rows, char delimiter) {
    try {
        StagedFile output(path);
        {
            std::ofstream out(output.staging_path(), std::ios::binary | std::ios::trunc);
            if (!out) throw CsvError("Cannot write " + path.string());
            std::string text = csv_encode(rows, true, delimiter);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            if (!out.flush()) throw CsvError("Cannot write " + path.string());
        }
        output.commit();
    } catch (const CsvError&) {
        throw;
    } catch (const std::exception& error) {
        throw CsvError(error.what());
    }
}

std::vector<CsvRow> read_csv(const std::filesystem::path& path, char delimiter) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CsvError("Cannot read " + path.string());
    std::stringstream buffer;
    buffer << in.rdbuf();
    return csv_decode(buffer.str(), delimiter);
}

}  // namespace orvessa::devices
