// Weighted-average cost: the stock that was there at its old cost plus what came in at the purchase price.
#include "store/purchasing/purchase_costs.hpp"

#include <algorithm>
#include <optional>

#include "store/catalog/catalog.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

namespace {

// Re-averages product costs from the bought lines. apply_purchase_costs sums the lines per product
// into Bought, reads that product's CostFacts and blends old and new cost by quantity. The result
// goes to the product itself, to the piece it links to and to the cartons linked to it, and then
// the recipes are recalculated. Stock must already include this purchase, because the quantity
// held before it is found by subtraction.
struct Bought {
    int64_t product_id = 0;
    double quantity = 0;
    double value = 0;  // quantity x price, purchase currency
};

struct CostFacts {
    double stock_qty = 0;  // all branches, this purchase included
    double cost_price = 0;
    double pieces_per_unit = 1;
    std::optional<int64_t> linked_product_id;
};

double pieces_or_one(const Statement& row, int column) {
    double pieces = row.is_null(column) ? 0 : row.get_double(column);
    return pieces > 0 ? pieces : 1;  // a carton without a count holds one piece, never zero
}

CostFacts read_cost_facts(Connection& connection, int64_t product_id) {
    Statement row = connection.cached(
        "SELECT COALESCE(stock_qty, 0), COALESCE(cost_price, 0), pieces_per_unit, linked_product_id "
        "FROM products WHERE id = ?");
    row.bind_int(1, product_id);
    CostFacts facts;
    if (row.step()) {
        facts.stock_qty = row.get_double(0);
        facts.cost_price = row.get_double(1);
        facts.pieces_per_unit = pieces_or_one(row, 2);
        // A product linked to itself gets no link: followed, it would overwrite the fresh average
        // with that cost divided by its own piece count.
        if (!row.is_null(3) && row.get_int(3) > 0 && row.get_int(3) != product_id) facts.linked_product_id = row.get_int(3);
    }
    row.reset();
    return facts;
}

void set_cost(Connection& connection, int64_t product_id, double cost) {
    Statement update = connection.cached("UPDATE products SET cost_price = ? WHERE id = ?");
    update.bind_double(1, round_cost(cost)).bind_int(2, product_id).run();
}

// Handled one by one, lines of 10 and 5 would each take the other's goods for old stock. Summed,
// 10 at 2 and 5 at 5 give quantity 15 and value 45, a price of 3.
std::vector<Bought> added_up(const std::vector<BoughtLine>& lines) {
    std::vector<Bought> products;
    for (const BoughtLine& line : lines) {
        auto found = std::find_if(products.begin(), products.end(),
                                  [&](const Bought& b) { return b.product_id == line.product_id; });
        // The insert may move the vector's storage, so found takes the iterator it returns.
        if (found == products.end()) found = products.insert(products.end(), Bought{line.product_id, 0, 0});
        found->quantity += line.quantity;
        found->value += line.quantity * line.unit_price;
    }
    return products;
}

}  // namespace

void apply_purchase_costs(Database& db, const std::vector<BoughtLine>& lines, double exchange_rate) {
    Connection& connection = db.get_connection();
    const double rate = exchange_rate > 0 ? exchange_rate : 1.0;
    for (const Bought& bought : added_up(lines)) {
        if (!(bought.quantity > 0)) continue;
        double new_price = bought.value / bought.quantity * rate;
        CostFacts facts = read_cost_facts(connection, bought.product_id);
        // With 40 in stock now, 10 of them bought at 8, and an old cost of 4: 30 before, and (30 x
        // 4 + 10 x 8) / 40 = 5. Stock that was below zero counts as none, leaving the new price
        // alone.
        double before = std::max(facts.stock_qty - bought.quantity, 0.0);
        double units = before + bought.quantity;
        double cost = round_cost(units > 0 ? (before * facts.cost_price + bought.quantity * new_price) / units : new_price);
        set_cost(connection, bought.product_id, cost);

        // Every product whose cost moved passes it on to the recipes built from it.
        std::vector<int64_t> changed = {bought.product_id};
        if (facts.linked_product_id) {
            // A carton of 12 that costs 24 gives its piece a cost of 2.
            set_cost(connection, *facts.linked_product_id, cost / facts.pieces_per_unit);
            changed.push_back(*facts.linked_product_id);
        }
        Statement cartons = connection.cached("SELECT id, pieces_per_unit FROM products WHERE linked_product_id = ? AND id <> ?");
        cartons.bind_int(1, bought.product_id).bind_int(2, bought.product_id);
        // Collected first, so that the SELECT is finished before the updates write to the table it
        // reads.
        std::vector<std::pair<int64_t, double>> carton_costs;
        while (cartons.step()) carton_costs.emplace_back(cartons.get_int(0), cost * pieces_or_one(cartons, 1));
        cartons.reset();
        for (const auto& [carton, carton_cost] : carton_costs) {
            set_cost(connection, carton, carton_cost);
            changed.push_back(carton);
        }
        // Comes after the linked costs are stored, so a recipe using both piece and carton sees
        // the new values.
        for (int64_t product : changed) recalculate_composite_costs(db, product);
    }
}

}  // namespace orvessa
