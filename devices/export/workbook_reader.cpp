// Workbook readers. An XLSX is a zip of XML parts: the workbook lists the sheets, its relations name their
// parts, shared strings hold the texts. Sizes are bounded so that a crafted file cannot exhaust memory.
#include "devices/export/workbook_reader.hpp"

#include <freexl.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

namespace orvessa::devices {

namespace {

constexpr uint64_t kMaxPartBytes = 256ull * 1024 * 1024;
constexpr size_t kMaxColumns = 16384;

class ZipFile {
public:
    explicit ZipFile(const std::filesystem::path& path) : m_zip(unzOpen64(path.string().c_str())) {
        if (!m_zip) throw std::runtime_error("not an XLSX workbook (zip)");
    }
    ~ZipFile() { unzClose(m_zip); }
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    bool has(const std::string& name) { return unzLocateFile(m_zip, name.c_str(), 0) == UNZ_OK; }

    std::string read(const std::string& name) {
        if (unzLocateFile(m_zip, name.c_str(), 0) != UNZ_OK) throw std::runtime_error("missing part " + name);
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw std::runtime_error("unreadable part " + name);
        if (info.uncompressed_size > kMaxPartBytes) throw std::runtime_error("part too large: " + name);
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) throw std::runtime_error("unreadable part " + name);
        std::string content;
        char buffer[65536];
        int got = 0;
        while ((got = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0) {
            content.append(buffer, static_cast<size_t>(got));
            if (content.size() > kMaxPartBytes) break;
        }
        unzCloseCurrentFile(m_zip);
        if (got < 0 || content.size() > kMaxPartBytes) throw std::runtime_error("corrupt part " + name);
        return content;
    }

private:
    unzFile m_zip;
};

pugi::xml_document parse(const std::string& xml, const std::string& part) {
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size())) throw std::runtime_error("malformed XML in " + part);
    return document;
}

// Element names without their namespace prefix, as some writers add one ("x:row").
bool is(const pugi::xml_node& node, const char* name) {
    const char* full = node.name();
    const char* colon = std::strrchr(full, ':');
    return std::strcmp(colon ? colon + 1 : full, name) == 0;
}

template <class Visit>
void each_child(const pugi::xml_node& parent, const char* name, Visit visit) {
    for (pugi::xml_node child : parent.children())
        if (is(child, name)) visit(child);
}

pugi::xml_node first_child(const pugi::xml_node& parent, const char* name) {
    for (pugi::xml_node child : parent.children())
        if (is(child, name)) return child;
    return {};
}

// All text of <t> elements under a node (a rich string has several runs).
std::string text_of(const pugi::xml_node& node) {
    std::string text;
    for (const pugi::xpath_node& found : node.select_nodes(".//*[local-name()='t']")) text += found.node().child_value();
    return text;
}

// "B3" -> 1 (the zero-based column).
size_t column_of(const char* reference) {
    size_t column = 0;
    for (const char* c = reference; *c >= 'A' && *c <= 'Z'; ++c) column = column * 26 + static_cast<size_t>(*c - 'A' + 1);
    return column == 0 ? 0 : column - 1;
}

std::string relation_target(const std::string& target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    return "xl/" + target;
}

}  // namespace

std::vector<external_import::ImportTable> read_xlsx(const std::filesystem::path& path) {
    ZipFile zip(path);
    pugi::xml_document workbook = parse(zip.read("xl/workbook.xml"), "workbook");
    pugi::xml_document relations = parse(zip.read("xl/_rels/workbook.xml.rels"), "relations");
    std::map<std::string, std::string> targets;
    each_child(first_child(relations, "Relationships"), "Relationship", [&](const pugi::xml_node& relation) {
        targets[relation.attribute("Id").value()] = relation_target(relation.attribute("Target").value());
    });
    std::vector<std::string> shared;
    if (zip.has("xl/sharedStrings.xml")) {
        pugi::xml_document strings = parse(zip.read("xl/sharedStrings.xml"), "shared strings");
        each_child(first_child(strings, "sst"), "si", [&](const pugi::xml_node& si) { shared.push_back(text_of(si)); });
    }
    std::vector<external_import::ImportTable> tables;
    pugi::xml_node sheets = first_child(first_child(workbook, "workbook"), "sheets");
    each_child(sheets, "sheet", [&](const pugi::xml_node& sheet) {
        std::string id;
        for (pugi::xml_attribute attribute : sheet.attributes()) {
            std::string name = attribute.name();
            if (name.size() >= 3 && name.compare(name.size() - 3, 3, ":id") == 0) id = attribute.value();
        }
        auto target = targets.find(id);
        if (target == targets.end()) throw std::runtime_error("sheet without its part");
        pugi::xml_document part = parse(zip.read(target->second), target->second);
        external_import::ImportTable table{sheet.attribute("name").value(), {}};
        pugi::xml_node data = first_child(first_child(part, "worksheet"), "sheetData");
        each_child(data, "row", [&](const pugi::xml_node& row_node) {
            size_t row_index = static_cast<size_t>(std::max(row_node.attribute("r").as_int(static_cast<int>(table.rows.size()) + 1), 1)) - 1;
            if (row_index > table.rows.size() + 100000) throw std::runtime_error("row numbers out of order");
            while (table.rows.size() <= row_index) table.rows.emplace_back();
            std::vector<std::string>& row = table.rows[row_index];
            size_t next = 0;
            each_child(row_node, "c", [&](const pugi::xml_node& cell) {
                const char* reference = cell.attribute("r").value();
                size_t column = *reference ? column_of(reference) : next;
                if (column >= kMaxColumns) throw std::runtime_error("too many columns");
                next = column + 1;
                std::string type = cell.attribute("t").value();
                std::string value;
                if (type == "s") {
                    size_t index = static_cast<size_t>(first_child(cell, "v").text().as_ullong(~0ull));
                    if (index >= shared.size()) throw std::runtime_error("shared string out of range");
                    value = shared[index];
                } else if (type == "inlineStr") {
                    value = text_of(first_child(cell, "is"));
                } else {
                    value = first_child(cell, "v").child_value();
                }
                if (row.size() <= column) row.resize(column + 1);
                row[column] = value;
            });
        });
        // Blank rows carry nothing to import.
        std::erase_if(table.rows, [](const std::vector<std::string>& row) {
            return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return cell.empty(); });
        });
        tables.push_back(std::move(table));
    });
    return tables;
}

std::vector<external_import::ImportTable> read_xls(const std::filesystem::path& path) {
    const void* handle = nullptr;
    if (freexl_open(path.string().c_str(), &handle) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        throw std::runtime_error("not an XLS workbook");
    }
    std::unique_ptr<const void, int (*)(const void*)> guard(handle, freexl_close);
    unsigned int sheet_count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheet_count) != FREEXL_OK)
        throw std::runtime_error("unreadable XLS workbook");
    std::vector<external_import::ImportTable> tables;
    for (unsigned short sheet = 0; sheet < sheet_count; ++sheet) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(handle, sheet, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(handle, sheet) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            throw std::runtime_error("unreadable XLS sheet");
        external_import::ImportTable table{name ? name : "", {}};
        for (unsigned int r = 0; r < rows; ++r) {
            std::vector<std::string> row(columns);
            bool blank = true;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) throw std::runtime_error("unreadable XLS cell");
                if (cell.type == FREEXL_CELL_INT) {
                    row[c] = std::to_string(cell.value.int_value);
                } else if (cell.type == FREEXL_CELL_DOUBLE) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%.15g", cell.value.double_value);
                    row[c] = text;
                } else if (cell.type != FREEXL_CELL_NULL && cell.value.text_value) {
                    row[c] = cell.value.text_value;
                }
                blank = blank && row[c].empty();
            }
            if (!blank) table.rows.push_back(std::move(row));
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

std::vector<external_import::ImportTable> read_workbook_file(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == ".xls") return read_xls(path);
    return read_xlsx(path);
}

void install_workbook_reader() { external_import::install_workbook_reader(read_workbook_file); }

}  // namespace orvessa::devices
