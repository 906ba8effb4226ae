// What each line of a sold invoice can still give back, and what it was paid: the ground of every return.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {

class Connection;
class Database;

namespace sales {

struct ReturnableLine {
    int64_t invoice_item_id = 0;
    int64_t product_id = 0;
    std::string unit_name;          // empty: the base unit
    double quantity_per_unit = 1;   // base pieces in one unit of the line
    double quantity = 0;            // sold, in the line's unit
    double sold_pieces = 0;
    double returned_pieces = 0;
    double paid_net_per_piece = 0;    // the line's total after its discounts and its share of the invoice's, before tax
    double paid_gross_per_piece = 0;  // the same with its share of the tax
    double cost_per_piece = 0;

    double left_pieces() const { return sold_pieces - returned_pieces > 1e-9 ? sold_pieces - returned_pieces : 0; }
};

// The invoice's lines in order. Earlier returns are counted against the line they name; older returns that
// name none are counted against the product's lines in order.
std::vector<ReturnableLine> returnable_lines(Connection& connection, int64_t invoice_id);

}  // namespace sales

// Per line of the invoice: invoice_item_id, product_id, product_name, unit_name, quantity_per_unit, quantity
// (sold, in its unit), left (base pieces), left_units, paid_unit_price (per unit of the line, before tax) and
// paid_unit_gross (tax included).
Json get_returnable_lines(Database& db, int64_t invoice_id);

}  // namespace orvessa
