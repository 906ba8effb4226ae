// The HR printouts (today's attendance, the month's payroll): a right-to-left HTML page in the temporary folder,
// opened with the system's default handler, which prints it on load.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvessa::ui::hr {

struct ReportTable {
    std::string store_name;
    std::string title;
    std::string extracted_at;  // "YYYY-MM-DD HH:MM:SS"
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    bool right_to_left = true;
};

// Every value placed in the page (names, notes, titles) is HTML-escaped.
std::string escape_html(const std::string& text);
std::string report_html(const ReportTable& report);

// Writes `{prefix}_{YYYYMMDDHHMMSS}.html` into the temporary folder and returns its path; throws on failure.
std::filesystem::path write_report(const std::string& prefix, const std::string& html);

using ReportOpener = std::function<bool(const std::filesystem::path& page)>;

}  // namespace orvessa::ui::hr
