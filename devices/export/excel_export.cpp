// The workbook export through libxlsxwriter: one right-to-left sheet, styled header, 20-wide columns.
#include <xlsxwriter.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "devices/export/export_engine.hpp"
#include "devices/export/export_paths.hpp"
#include "devices/export/staged_file.hpp"
#include "devices/export/table_data.hpp"

namespace orvessa::devices {

namespace {

constexpr size_t kMaxCellText = 32767;  // the longest text a spreadsheet cell holds

std::string fit_cell_text(std::string text) {
    if (text.size() <= kMaxCellText) return text;
    size_t cut = kMaxCellText;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
    text.resize(cut);
    return text;
}

void check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
}

void write_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const Json& value, lxw_format* format) {
    if (value.is_null()) {
        if (format) check(worksheet_write_blank(sheet, row, col, format), "cell");
    } else if (value.is_boolean()) {
        check(worksheet_write_boolean(sheet, row, col, value.get<bool>(), format), "cell");
    } else if (value.is_number()) {
        double number = value.get<double>();
        if (std::isfinite(number)) {
            check(worksheet_write_number(sheet, row, col, number, format), "cell");
        } else {
            check(worksheet_write_string(sheet, row, col, cell_text(value).c_str(), format), "cell");
        }
    } else {
        // Texts are always written as texts, never as formulas, whatever they start with.
        std::string text = fit_cell_text(value.is_string() ? value.get<std::string>() : value.dump());
        check(worksheet_write_string(sheet, row, col, text.c_str(), format), "cell");
    }
}

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const {
        if (workbook) workbook_close(workbook);
    }
};

}  // namespace

ExportResult ExportEngine::to_excel(const Json& rows, const std::string& file_name, const std::string& sheet_name) {
    return to_excel(rows, file_name, sheet_name, Json(nullptr));
}

ExportResult ExportEngine::to_excel(const Json& rows, const std::string& file_name, const std::string& sheet_name,
                                    const Json& column_mappings) {
    if (!rows.is_array() || rows.empty()) return {false, kNoDataToExport};
    try {
        TableData table = workbook_table(rows, column_mappings);
        StagedFile output(resolve_export_path(file_name));

        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
            workbook_new_opt(output.staging_path().c_str(), &options));
        if (!workbook) throw std::runtime_error("Cannot create the workbook " + output.target().string());
        check(workbook_validate_sheet_name(workbook.get(), sheet_name.c_str()), ("Sheet name '" + sheet_name + "'").c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheet_name.c_str());
        if (!sheet) throw std::runtime_error("Cannot add the sheet " + sheet_name);
        worksheet_right_to_left(sheet);

        lxw_format* header = workbook_add_format(workbook.get());
        format_set_bold(header);
        format_set_text_wrap(header);
        format_set_align(header, LXW_ALIGN_VERTICAL_TOP);
        format_set_bg_color(header, 0xD7E4BC);
        format_set_border(header, LXW_BORDER_THIN);

        for (size_t col = 0; col < table.headers.size(); ++col) {
            write_cell(sheet, 0, static_cast<lxw_col_t>(col), table.headers[col], header);
        }
        for (size_t row = 0; row < table.rows.size(); ++row) {
            for (size_t col = 0; col < table.rows[row].size(); ++col) {
                write_cell(sheet, static_cast<lxw_row_t>(row + 1), static_cast<lxw_col_t>(col), table.rows[row][col], nullptr);
            }
        }
        if (!table.headers.empty()) {
            check(worksheet_set_column(sheet, 0, static_cast<lxw_col_t>(table.headers.size() - 1), 20, nullptr), "columns");
        }
        lxw_error closed = workbook_close(workbook.release());
        check(closed, ("Cannot write " + output.target().string()).c_str());
        output.commit();
        return {true, output.target().string()};
    } catch (const std::exception& error) {
        return {false, error.what()};
    }
}

}  // namespace orvessa::devices
