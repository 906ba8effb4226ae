#include "devices/labels/barcode_sheet.hpp"

#include <QString>
#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "devices/labels/weight_label.hpp"

namespace orvessa::devices {

std::string barcode_sheet_html(const ShelfLabel& label, int copies) {
    QString image = QString::fromLatin1(render_barcode_png(label.barcode).toBase64());
    QString name = QString::fromStdString(label.name).toHtmlEscaped();
    QString code = QString::fromStdString(label.barcode).toHtmlEscaped();
    QString price = (QString::number(label.price, 'f', 2) + " " + QString::fromStdString(label.currency)).toHtmlEscaped();
    QString one = QStringLiteral(
                      "<div class=\"label\"><div class=\"name\">%1</div><img alt=\"%2\" src=\"data:image/png;base64,%3\">"
                      "<div class=\"price\">%4</div></div>\n")
                      .arg(name, code, image, price);
    QString labels;
    for (int i = 0; i < std::clamp(copies, 1, 120); ++i) labels += one;
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html dir=\"rtl\"><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n"
        "@page { size: A4; margin: 10mm; }\n"
        "body { font-family: sans-serif; margin: 0; }\n"
        ".sheet { display: grid; grid-template-columns: repeat(3, 1fr); gap: 4mm; }\n"
        ".label { border: 1px dashed #999; padding: 3mm; text-align: center; break-inside: avoid; }\n"
        ".name { font-size: 12px; font-weight: bold; } .price { font-size: 14px; font-weight: bold; }\n"
        "img { max-width: 100%; }\n"
        "</style></head>\n<body onload=\"window.print()\"><div class=\"sheet\">\n%2</div></body></html>\n")
                       .arg(name, labels);
    return page.toStdString();
}

std::filesystem::path write_barcode_sheet(const ShelfLabel& label, int copies) {
    std::string html = barcode_sheet_html(label, copies);
    std::filesystem::path page = std::filesystem::temp_directory_path() / "barcode_sheet.html";
    std::ofstream out(page, std::ios::binary | std::ios::trunc);
    out << html;
    if (!out) throw std::runtime_error("cannot write the label sheet " + page.string());
    return page;
}

}  // namespace orvessa::devices
