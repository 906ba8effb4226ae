// Lookup indexes of the catalog beyond the plain column indexes of the table definitions.
#pragma once

namespace orvessa {
class Connection;
}

namespace orvessa::commerce {

// Expression indexes that serve every comparison of barcode resolution, and the serial lookup.
// Each is created if missing; a failure is left for the next start, like the other secondary indexes.
void create_catalog_lookup_indexes(Connection& connection);

// The substring index of product names and barcodes (three-letter pieces), kept by triggers on `products`,
// so that a search typed on a large catalog reads the matching rows instead of every row. Filled from the
// products already there the first time it is made. False when this SQLite has no full-text search.
bool create_product_search_index(Connection& connection);
// Whether the index exists on this file (searches fall back to scanning names without it).
bool has_product_search_index(Connection& connection);

}  // namespace orvessa::commerce
