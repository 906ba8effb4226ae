// The receipt as lines of text (logical order) and as one ESC/POS byte stream.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "devices/printing/receipt_invoice.hpp"
#include "devices/printing/receipt_settings.hpp"

namespace orvessa::devices {

inline constexpr size_t kReceiptNameLength = 36;

// Every line of the receipt in reading order, the last one empty; nothing shaped yet.
std::vector<std::string> receipt_lines(const ReceiptInvoice& invoice, const ReceiptSettings& settings);

// Initialise, right-justify, the lines shaped and in code page 864, the Code 128 return barcode, the cut.
std::string receipt_bytes(const ReceiptInvoice& invoice, const ReceiptSettings& settings);

// The stream for given lines and barcode text (the barcode keeps its ASCII characters only).
std::string escpos_receipt(const std::vector<std::string>& lines, std::string_view return_barcode);

}  // namespace orvessa::devices
