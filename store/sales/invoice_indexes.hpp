// Lookup indexes of the invoices beyond the plain column indexes of the table definition.
#pragma once

namespace orvessa {
class Connection;
}

namespace orvessa::sales {

// The return-barcode look-ups compare upper-cased texts; these expression indexes serve them.
void create_invoice_lookup_indexes(Connection& connection);

}  // namespace orvessa::sales
