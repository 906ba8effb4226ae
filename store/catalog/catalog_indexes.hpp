// Lookup indexes of the catalog beyond the plain column indexes of the table definitions.
#pragma once

namespace orvessa {
class Connection;
}

namespace orvessa::commerce {

// Expression indexes that serve every comparison of barcode resolution, and the serial lookup.
// Each is created if missing; a failure is left for the next start, like the other secondary indexes.
void create_catalog_lookup_indexes(Connection& connection);

}  // namespace orvessa::commerce
