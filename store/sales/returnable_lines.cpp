/*
 * Works out, for each line of a sold invoice, how many base pieces can still come back and what
 * was paid for one piece. The sold lines are read first, then the invoice's money is spread over
 * them in proportion to their totals, and last the earlier returns are subtracted. Everything is
 * held per base piece, so returns made in different units can be compared. The JSON form converts
 * back to the line's own unit and rounds only there, leaving the typed lines unrounded for C++
 * callers.
 */
#include "store/sales/returnable_lines.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace sales {
namespace {

struct InvoiceMoney {
    double goods_gross = 0;  // what the customer paid for the goods: total less delivery
    double tax = 0;
};

InvoiceMoney invoice_money(Connection& connection, int64_t invoice_id) {
    Statement row = connection.cached(
        "SELECT COALESCE(total, 0) - COALESCE(delivery_fee, 0), COALESCE(tax_amount, 0) FROM invoices WHERE id = ?");
    row.bind_int(1, invoice_id);
    InvoiceMoney money;
    // The goods' gross stops at zero if delivery exceeds the total. An unknown invoice keeps both
    // amounts at zero.
    if (row.step()) money = {std::max(0.0, row.get_double(0)), row.get_double(1)};
    row.reset();
    return money;
}

}  // namespace

std::vector<ReturnableLine> returnable_lines(Connection& connection, int64_t invoice_id) {
    std::vector<ReturnableLine> lines;
    std::vector<double> line_totals;
    Statement sold = connection.cached(
        "SELECT id, product_id, COALESCE(unit_name, ''), COALESCE(quantity_per_unit, 1), quantity, COALESCE(total, 0), "
        "COALESCE(cost_price, 0) FROM invoice_items WHERE invoice_id = ? ORDER BY id");
    sold.bind_int(1, invoice_id);
    double lines_total = 0;
    while (sold.step()) {
        ReturnableLine line;
        line.invoice_item_id = sold.get_int(0);
        line.product_id = sold.get_int(1);
        line.unit_name = sold.get_text(2);
        // A zero or negative pack size becomes 1, because later steps divide by it.
        line.quantity_per_unit = sold.get_double(3) > 0 ? sold.get_double(3) : 1;
        line.quantity = sold.get_double(4);
        line.sold_pieces = line.quantity * line.quantity_per_unit;
        // The stored cost is for the line's unit: 60 for a carton of 12 gives 5 per piece.
        line.cost_per_piece = sold.get_double(6) / line.quantity_per_unit;
        line_totals.push_back(sold.get_double(5));
        lines_total += sold.get_double(5);
        lines.push_back(line);
    }
    sold.reset();

    // Each line's share of what was paid: its total over the lines' totals, applied to the goods' gross and net.
    InvoiceMoney money = invoice_money(connection, invoice_id);
    // With line totals of 60 and 40, gross 110 and tax 10, the first line's share is 0.6: 66 gross
    // and 60 net. Over 12 pieces that is 5.5 and 5 each.
    for (size_t i = 0; i < lines.size(); ++i) {
        ReturnableLine& line = lines[i];
        // Avoids dividing by zero; such a line keeps paid prices of 0.
        if (!(lines_total > 0) || !(line.sold_pieces > 0)) continue;
        double share = line_totals[i] / lines_total;
        line.paid_gross_per_piece = share * money.goods_gross / line.sold_pieces;
        line.paid_net_per_piece = share * (money.goods_gross - money.tax) / line.sold_pieces;
    }

    // Returns that name a line sort first, so the ones without a name are spread only over what
    // those leave.
    Statement returned = connection.cached(
        "SELECT ri.invoice_item_id, ri.product_id, ri.quantity * COALESCE(ri.quantity_per_unit, 1) FROM return_items ri "
        "JOIN returns r ON r.id = ri.return_id WHERE r.invoice_id = ? ORDER BY ri.invoice_item_id IS NULL, ri.id");
    returned.bind_int(1, invoice_id);
    while (returned.step()) {
        double pieces = returned.get_double(2);
        if (!returned.is_null(0)) {
            int64_t item = returned.get_int(0);
            // A named line takes the full amount without a cap; left_pieces() then stops at zero.
            for (ReturnableLine& line : lines)
                if (line.invoice_item_id == item) line.returned_pieces += pieces;
            continue;
        }
        int64_t product = returned.get_int(1);
        // Fills the product's lines in invoice order: 15 pieces against lines with 12 and 10 left
        // take 12, then 3. Pieces beyond what all its lines have left are not counted.
        for (ReturnableLine& line : lines) {
            if (line.product_id != product || pieces <= 0) continue;
            double taken = std::min(pieces, line.left_pieces());
            line.returned_pieces += taken;
            pieces -= taken;
        }
    }
    returned.reset();
    return lines;
}

}  // namespace sales

Json get_returnable_lines(Database& db, int64_t invoice_id) {
    Connection& connection = db.get_connection();
    Statement name = connection.cached("SELECT name FROM products WHERE id = ?");
    Json rows = Json::array();
    for (const sales::ReturnableLine& line : sales::returnable_lines(connection, invoice_id)) {
        name.bind_int(1, line.product_id);
        Json product_name = name.step() && !name.is_null(0) ? Json(name.get_text(0)) : Json(nullptr);
        // SQLite refuses new bindings on a stepped statement until it is reset, so this comes
        // before the next line's id, and after the name is copied into Json.
        name.reset();
        // With 18 pieces left in cartons of 12, left is 18 and left_units is 1.5.
        rows.push_back({{"invoice_item_id", line.invoice_item_id},
                        {"product_id", line.product_id},
                        {"product_name", product_name},
                        {"unit_name", line.unit_name.empty() ? Json(nullptr) : Json(line.unit_name)},
                        {"quantity_per_unit", line.quantity_per_unit},
                        {"quantity", line.quantity},
                        {"left", round_cost(line.left_pieces())},
                        {"left_units", round_cost(line.left_pieces() / line.quantity_per_unit)},
                        {"paid_unit_price", round_cost(line.paid_net_per_piece * line.quantity_per_unit)},
                        {"paid_unit_gross", round_cost(line.paid_gross_per_piece * line.quantity_per_unit)}});
    }
    return rows;
}

}  // namespace orvessa
