// Expression indexes for finding an invoice by its return barcode, typed in any case.
#include "store/sales/invoice_indexes.hpp"

#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::sales {

void create_invoice_lookup_indexes(Connection& connection) {
    // A failure (a locked file at start-up) only costs speed; the next start creates what is missing.
    try {
        connection.exec(
            "CREATE INDEX IF NOT EXISTS idx_invoices_barcode_upper ON invoices(UPPER(invoice_barcode));"
            "CREATE INDEX IF NOT EXISTS idx_invoices_return_code ON invoices(UPPER('RET-' || invoice_number));");
    } catch (const DatabaseError&) {
    }
}

}  // namespace orvessa::sales
