// The comprehensive A4 invoice as a table for the PDF report.
#pragma once
#include <string>

#include "devices/printing/receipt_invoice.hpp"
#include "devices/printing/receipt_settings.hpp"
#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

namespace orvessa::devices {

struct InvoiceDocument {
    std::string title;  // five lines
    Json columns;       // four titles
    Json rows;          // lists of four cells
};

InvoiceDocument invoice_document(const ReceiptInvoice& invoice, const ReceiptSettings& settings);

}  // namespace orvessa::devices
