// The CSV reader of the import and the hook through which workbooks are read.
#include "store/import/import_tables.hpp"

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace orvessa::external_import {

namespace {

// Turns CSV text into a table of text cells and hands workbooks to a reader installed from
// outside. The delimiter is guessed from the header line first, then one pass over the characters
// splits cells and rows, tracking whether it stands inside quotes. The installed reader is shared
// by the whole program behind a mutex, and it has to be installed before the first workbook is
// read.
char guess_delimiter(std::string_view text) {
    const char candidates[] = {',', ';', '\t', '|'};
    size_t counts[4] = {0, 0, 0, 0};
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '\n' || c == '\r')) break;
        if (quoted) continue;
        for (int i = 0; i < 4; ++i)
            if (c == candidates[i]) ++counts[i];
    }
    // A tie goes to the earlier candidate, and a header with none of them gives a comma. "a;b;c,d"
    // counts one comma and two semicolons, so the semicolon wins.
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (counts[i] > counts[best]) best = i;
    return candidates[best];
}

std::mutex& reader_lock() {
    static std::mutex lock;
    return lock;
}

WorkbookReader& installed_reader() {
    static WorkbookReader reader;
    return reader;
}

}  // namespace

ImportTable read_csv_table(std::string_view text, std::string name) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    char delimiter = guess_delimiter(text);
    ImportTable table{std::move(name), {}};
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    bool row_has_content = false;
    auto end_row = [&] {
        row.push_back(std::move(cell));
        cell.clear();
        // An empty line is dropped, but a line holding only "" has set row_has_content and stays
        // as a row of one empty cell.
        bool blank = !row_has_content && row.size() == 1 && row[0].empty();
        if (!blank) table.rows.push_back(std::move(row));
        row.clear();
        row_has_content = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
            row_has_content = true;
        } else if (c == delimiter) {
            row.push_back(std::move(cell));
            cell.clear();
            row_has_content = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            end_row();
        } else {
            cell += c;
            row_has_content = true;
        }
    }
    // The last row may lack a line break; after a final line break all three tests are false and
    // no extra row appears.
    if (row_has_content || !cell.empty() || !row.empty()) end_row();
    return table;
}

ImportTable read_csv_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::stringstream content;
    content << in.rdbuf();
    return read_csv_table(content.str(), path.stem().string());
}

void install_workbook_reader(WorkbookReader reader) {
    std::lock_guard guard(reader_lock());
    installed_reader() = std::move(reader);
}

std::vector<ImportTable> read_workbook(const std::filesystem::path& path) {
    WorkbookReader reader;
    {
        // Copied under the lock and called outside it, so a long read does not block other
        // threads.
        std::lock_guard guard(reader_lock());
        reader = installed_reader();
    }
    if (!reader) throw std::runtime_error("no workbook reader is installed in this program");
    return reader(path);
}

}  // namespace orvessa::external_import
