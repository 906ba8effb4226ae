// Receipt commands of orvessa-cli: reprint an invoice, or write its raw receipt stream to standard output.
#pragma once
#include <string>
#include <vector>

#include "store/core/actor.hpp"

namespace orvessa {

class Database;

// print-receipt INVOICE_ID [--printer TARGET]: prints it as the till would (raw receipt, A4 fallback) and
// prints the outcome as JSON. Returns the exit code.
int print_receipt_command(Database& db, const Actor& actor, const std::vector<std::string>& rest);

// receipt-bytes INVOICE_ID [--png FILE]: the raw ESC/POS stream on standard output, or a picture of what
// a code page 864 printer prints from it.
int receipt_bytes_command(Database& db, const Actor& actor, const std::vector<std::string>& rest);

}  // namespace orvessa
