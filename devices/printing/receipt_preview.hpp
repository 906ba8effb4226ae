// A picture of what a code page 864 receipt printer prints for a stream, for checking without a printer.
#pragma once
#include <QImage>
#include <string_view>

namespace orvessa::devices {

// Draws the text lines glyph by glyph in the order the printer receives them (no shaping or reordering of
// its own: a wrongly ordered or unshaped line shows as such), right-justified on 80 mm paper, the Code 128
// barcode under them and the cut as a dashed line. Throws std::runtime_error on a command it does not know.
QImage receipt_preview(std::string_view escpos);

}  // namespace orvessa::devices
