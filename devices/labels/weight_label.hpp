// Weight labels: the EAN-13 scale barcode drawn by the program (Zint) and the label page that prints it.
// Nothing is fetched from the web, so labels print offline.
#pragma once
#include <QByteArray>
#include <filesystem>
#include <functional>
#include <string>

namespace orvessa::devices {

// PNG of a barcode with its text under the bars: EAN-13 for 12 or 13 digits, Code 128 for any other code.
QByteArray render_barcode_png(const std::string& code);
// PNG of the EAN-13 symbol with its digits under the bars; refuses anything but 12 or 13 digits.
QByteArray render_ean13_png(const std::string& barcode);

// The label page: right to left, one 250-wide box (name, weight, barcode image, digits, price), printing
// itself once loaded. Every value is HTML-escaped. Weight and price are left empty when the weight is 0.
std::string weight_label_html(const std::string& barcode, const std::string& product_name, double weight_kg, double price);

// Writes barcode_{barcode}.html in the system's temporary folder (anew each time) and returns its path.
std::filesystem::path generate_barcode_image(const std::string& barcode, const std::string& product_name = "",
                                             double weight_kg = 0, double price = 0);

// How a label page reaches the printer; the default opens it in the system's web browser.
using LabelOpener = std::function<bool(const std::filesystem::path& page)>;
bool open_in_browser(const std::filesystem::path& page);

// Makes the weight barcode, the label priced at price_per_kg x weight, opens it; returns the barcode.
std::string print_weight_label(const std::string& weight_code, double weight_kg, const std::string& product_name,
                               double price_per_kg, const LabelOpener& opener = open_in_browser);

}  // namespace orvessa::devices
