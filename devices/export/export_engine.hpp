// ExportEngine: rows to a right-to-left workbook or a landscape A4 report, plus the shared formatting.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa::devices {

// (success, path) or (failure, the message the caller shows).
struct ExportResult {
    bool success = false;
    std::string path_or_message;
};

inline constexpr const char* kNoDataToExport = "لا توجد بيانات للتصدير";

class ExportEngine {
public:
    // Rows are a list of lists or a list of maps. `column_mappings` (null, a list of names for list rows,
    // or a map column -> title for map rows) chooses and names the columns.
    static ExportResult to_excel(const Json& rows, const std::string& file_name, const std::string& sheet_name,
                                 const Json& column_mappings);
    static ExportResult to_excel(const Json& rows, const std::string& file_name, const std::string& sheet_name = "Data");

    // `columns` (null or a list of titles, also the keys of map rows); `metadata` (null or a map) holds the
    // letterhead: company_name, company_name_en, phone, address, address_en, tax_number, generated_at,
    // logo_path, column_widths (points).
    static ExportResult to_pdf(const Json& rows, const std::string& file_name, const std::string& title,
                               const Json& columns, const Json& metadata);
    static ExportResult to_pdf(const Json& rows, const std::string& file_name, const std::string& title = "Report");

    static std::string format_currency(std::optional<double> amount, std::optional<std::string> symbol = std::nullopt);
    static std::string format_date(std::string_view text, std::string_view format_type = "date");
    static std::string format_number(std::optional<double> number, int decimals = 2);
    static std::filesystem::path get_resource_path(std::string_view relative_path);
    static std::filesystem::path get_logo_path();
};

}  // namespace orvessa::devices
