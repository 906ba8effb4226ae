#include "ui/hr/hr_report.hpp"

#include <fstream>
#include <stdexcept>

#include "store/core/clock.hpp"

namespace orvessa::ui::hr {

std::string escape_html(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string report_html(const ReportTable& report) {
    const bool rtl = report.right_to_left;
    std::string html = "<!DOCTYPE html>\n<html dir=\"" + std::string(rtl ? "rtl" : "ltr") + "\" lang=\"" +
                       (rtl ? "ar" : "en") + "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                       escape_html(report.title) + "</title>\n";
    html +=
        "<style>\n"
        "body { font-family: 'Cairo', 'Noto Sans Arabic', sans-serif; margin: 24px; color: #1f2937; }\n"
        "h1 { font-size: 22px; margin: 0; } h2 { font-size: 18px; color: #4f46e5; margin: 8px 0; }\n"
        ".stamp { color: #64748b; font-size: 13px; margin-bottom: 16px; }\n"
        "table { width: 100%; border-collapse: collapse; }\n"
        "th, td { border: 1px solid #e0e0e0; padding: 8px; text-align: start; }\n"
        "th { background: #eceff1; }\n"
        ".footer { margin-top: 24px; font-size: 12px; color: #64748b; text-align: center; }\n"
        "@media print { body { margin: 0; } }\n"
        "</style>\n</head>\n<body onload=\"window.print()\">\n";
    html += "<h1>" + escape_html(report.store_name) + "</h1>\n<h2>" + escape_html(report.title) + "</h2>\n";
    html += "<div class=\"stamp\">" + escape_html((rtl ? "تاريخ الاستخراج: " : "Extracted on: ") + report.extracted_at) +
            "</div>\n<table>\n<thead><tr>";
    for (const std::string& header : report.headers) html += "<th>" + escape_html(header) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const auto& row : report.rows) {
        html += "<tr>";
        for (const std::string& cell : row) html += "<td>" + escape_html(cell) + "</td>";
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n<div class=\"footer\">";
    html += rtl ? "تم استخراج هذا التقرير آلياً بواسطة نظام Orvessa POS"
                : "This report was produced automatically by Orvessa POS";
    html += "</div>\n</body>\n</html>\n";
    return html;
}

std::filesystem::path write_report(const std::string& prefix, const std::string& html) {
    std::filesystem::path page = std::filesystem::temp_directory_path() /
                                 (prefix + "_" + format_local(clock().now(), "%Y%m%d%H%M%S") + ".html");
    std::ofstream out(page, std::ios::binary | std::ios::trunc);
    out << html;
    out.close();
    if (!out) throw std::runtime_error("could not write " + page.string());
    return page;
}

}  // namespace orvessa::ui::hr
