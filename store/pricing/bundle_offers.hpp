// Two-product bundle offers over the lines of a cart: pairs, the discount and how it is shared out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/pricing/pos_promotion_book.hpp"

namespace orvessa {

struct BundleLine {
    int64_t product_id = 0;
    double quantity = 0;
    double net_unit_price = 0;  // unit price less the line's promotion discount
};

struct BundleGroup {
    std::string name;
    int64_t first = 0;
    int64_t second = 0;
    int64_t pairs = 0;
    double bundle_price = 0;
};

struct BundleResult {
    double total_discount = 0;             // rounded to 4 decimals
    std::string label;                     // "{offer} x{pairs}" of each applied offer, joined with " | "
    std::vector<double> line_discounts;    // per line, in the order given
    std::vector<std::string> line_labels;  // the last offer that touched the line's product
    std::vector<BundleGroup> groups;
};

// Each offer is evaluated on its own, so a product in two offers takes part in both. A product on several
// lines is priced by its last line; its share is spread over its lines by quantity.
BundleResult calculate_bundle_discount(const std::vector<BundleLine>& lines, const std::vector<PosBundleOffer>& offers);

}  // namespace orvessa
