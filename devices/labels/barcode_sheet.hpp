// An A4 sheet of shelf labels for a product (name, barcode drawn by the program, price), printed from the browser.
#pragma once
#include <filesystem>
#include <string>

namespace orvessa::devices {

struct ShelfLabel {
    std::string name;
    std::string barcode;
    double price = 0;
    std::string currency;
};

// The sheet: `copies` labels of the product in a grid of three columns on A4, each value HTML-escaped and the
// barcode embedded as an image, so it prints offline. Refuses a barcode that cannot be drawn.
std::string barcode_sheet_html(const ShelfLabel& label, int copies);
// Writes the sheet as barcode_sheet.html in the system's temporary folder (anew each time) and returns its path.
std::filesystem::path write_barcode_sheet(const ShelfLabel& label, int copies);

}  // namespace orvessa::devices
