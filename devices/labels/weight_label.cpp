#include "devices/labels/weight_label.hpp"

#include <zint.h>

#include <QBuffer>
#include <QDesktopServices>
#include <QImage>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <memory>

#include "store/catalog/weight_barcode.hpp"
#include "store/core/errors.hpp"

namespace orvessa::devices {
namespace {

bool is_ean13_text(const std::string& code) {
    return (code.size() == 12 || code.size() == 13) &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void require_barcode(const std::string& barcode) {
    if (!is_ean13_text(barcode))
        throw UserError("invalid_barcode_digits", "الباركود يجب أن يتكون من 13 رقماً", "The barcode needs 13 digits");
}

QString escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

}  // namespace

QByteArray render_barcode_png(const std::string& code) {
    if (code.empty() || code.size() > 80)
        throw UserError("invalid_barcode", "الباركود فارغ أو طويل جداً", "The barcode is empty or too long");
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) throw std::runtime_error("barcode renderer unavailable");
    // Zint works out an EAN-13 check digit from the first twelve; any other code is drawn as Code 128.
    bool ean = is_ean13_text(code);
    symbol->symbology = ean ? BARCODE_EANX : BARCODE_CODE128;
    symbol->scale = 2;
    symbol->show_hrt = 1;
    std::string text = ean ? code.substr(0, 12) : code;
    int status = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                            static_cast<int>(text.size()), 0);
    if (status >= ZINT_ERROR)
        throw UserError("invalid_barcode", "لا يمكن رسم هذا الباركود: " + std::string(symbol->errtxt),
                        "This barcode cannot be drawn: " + std::string(symbol->errtxt));
    const int width = symbol->bitmap_width, height = symbol->bitmap_height;
    QImage image(width, height, QImage::Format_RGB888);
    for (int row = 0; row < height; ++row)
        std::copy_n(symbol->bitmap + static_cast<size_t>(row) * static_cast<size_t>(width) * 3, static_cast<size_t>(width) * 3,
                    image.scanLine(row));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray render_ean13_png(const std::string& barcode) {
    require_barcode(barcode);
    return render_barcode_png(barcode);
}

std::string weight_label_html(const std::string& barcode, const std::string& product_name, double weight_kg, double price) {
    QString image = QString::fromLatin1(render_ean13_png(barcode).toBase64());
    bool weighed = weight_kg != 0;
    QString weight = weighed ? QString::number(weight_kg, 'f', 3) + " كجم" : QString();
    QString amount = weighed ? QString::number(price, 'f', 2) : QString();
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html dir=\"rtl\"><head><meta charset=\"utf-8\"><title>باركود - %1</title>\n<style>\n"
        "body { font-family: sans-serif; }\n"
        ".label { width: 250px; border: 1px solid #000; padding: 10px; margin: 0 auto; text-align: center; }\n"
        ".name { font-size: 14px; font-weight: bold; } .weight { font-size: 12px; }\n"
        ".digits { font-size: 12px; letter-spacing: 2px; } .price { font-size: 18px; font-weight: bold; }\n"
        ".bars { max-width: 100%; }\n"
        "@media print { @page { margin: 0; } .label { border: none; } }\n"
        "</style></head>\n<body onload=\"window.print()\"><div class=\"label\">\n"
        "<div class=\"name\">%1</div>\n<div class=\"weight\">%2</div>\n"
        "<img class=\"bars\" alt=\"%3\" src=\"data:image/png;base64,%4\">\n"
        "<div class=\"digits\">%3</div>\n<div class=\"price\">%5</div>\n</div></body></html>\n")
                       .arg(escaped(product_name), weight.toHtmlEscaped(), escaped(barcode), image, amount.toHtmlEscaped());
    return page.toStdString();
}

std::filesystem::path generate_barcode_image(const std::string& barcode, const std::string& product_name, double weight_kg,
                                             double price) {
    require_barcode(barcode);  // the code is part of the file name
    std::string html = weight_label_html(barcode, product_name, weight_kg, price);
    std::filesystem::path page = std::filesystem::temp_directory_path() / ("barcode_" + barcode + ".html");
    std::ofstream out(page, std::ios::binary | std::ios::trunc);
    out << html;
    if (!out) throw std::runtime_error("cannot write the label page " + page.string());
    return page;
}

bool open_in_browser(const std::filesystem::path& page) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

std::string print_weight_label(const std::string& weight_code, double weight_kg, const std::string& product_name,
                               double price_per_kg, const LabelOpener& opener) {
    std::string barcode = generate_weight_barcode(weight_code, weight_kg);
    std::filesystem::path page = generate_barcode_image(barcode, product_name, weight_kg, price_per_kg * weight_kg);
    if (opener) opener(page);
    return barcode;
}

}  // namespace orvessa::devices
