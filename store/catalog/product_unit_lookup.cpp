#include "store/catalog/product_unit_lookup.hpp"

#include <cmath>

#include "store/core/errors.hpp"
#include "store/core/number_text.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

void resolve_product_unit(Connection& connection, int64_t product_id, double& quantity_per_unit, std::string& unit_name) {
    if (!std::isfinite(quantity_per_unit) || quantity_per_unit <= 0)
        throw UserError("invalid_unit", "كمية الوحدة يجب أن تكون أكبر من صفر", "A unit's quantity must be greater than zero");
    if (std::fabs(quantity_per_unit - 1) < 1e-9) {
        quantity_per_unit = 1;
        unit_name.clear();
        return;
    }
    Statement unit = connection.cached(
        "SELECT unit_name FROM product_units WHERE product_id = ? AND ABS(quantity_per_unit - ?) < 1e-9 "
        "ORDER BY (unit_name = ?) DESC, id LIMIT 1");
    unit.bind_int(1, product_id).bind_double(2, quantity_per_unit).bind_text(3, unit_name);
    bool found = unit.step();
    if (found) unit_name = unit.get_text(0);
    unit.reset();
    if (!found)
        throw UserError("unknown_unit",
                        "الصنف رقم " + std::to_string(product_id) + " ليس له وحدة من " + amount_text(quantity_per_unit) +
                            " قطعة",
                        "Product " + std::to_string(product_id) + " has no unit of " + amount_text(quantity_per_unit) +
                            " pieces");
}

}  // namespace orvessa
