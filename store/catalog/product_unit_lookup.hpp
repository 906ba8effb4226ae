// The unit a document line is sold or bought in, checked against the product's own units.
#pragma once
#include <cstdint>
#include <string>

namespace orvessa {

class Connection;

// A size of 1 is the base piece (the name is cleared); any other size must be one of the product's units,
// whose stored name replaces `unit_name`. Throws UserError "invalid_unit" or "unknown_unit".
void resolve_product_unit(Connection& connection, int64_t product_id, double& quantity_per_unit, std::string& unit_name);

}  // namespace orvessa
