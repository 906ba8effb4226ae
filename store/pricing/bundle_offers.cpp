// Bundle offers: every full pair of the two products is sold at the bundle price.
#include "store/pricing/bundle_offers.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace orvessa {
namespace {

// Works out the discount for pairs of two different products in a cart. Lines are first grouped by
// product id into summed quantities and line indexes; each offer then looks up its two products,
// counts the full pairs and spreads the saving back over the lines through those indexes. The
// per-line results run parallel to the input, so index i belongs to lines[i].
struct ProductInCart {
    double quantity = 0;
    double net_price = 0;
    std::vector<size_t> lines;
};

std::string offer_label(const PosBundleOffer& offer, int64_t pairs) {
    return (offer.name.empty() ? std::string("Bundle") : offer.name) + " x" + std::to_string(pairs);
}

}  // namespace

BundleResult calculate_bundle_discount(const std::vector<BundleLine>& lines, const std::vector<PosBundleOffer>& offers) {
    BundleResult result;
    result.line_discounts.assign(lines.size(), 0.0);
    result.line_labels.assign(lines.size(), std::string());
    std::map<int64_t, ProductInCart> products;
    for (size_t i = 0; i < lines.size(); ++i) {
        ProductInCart& product = products[lines[i].product_id];
        product.quantity += lines[i].quantity;
        product.net_price = std::max(0.0, lines[i].net_unit_price);
        product.lines.push_back(i);
    }
    std::vector<std::string> labels;
    double total = 0;
    for (const PosBundleOffer& offer : offers) {
        auto a = products.find(offer.first);
        auto b = products.find(offer.second);
        if (a == products.end() || b == products.end() || offer.first == offer.second) continue;
        // The small addition lets a summed quantity of 2.9999999999 count as 3, while 2.5 still
        // gives 2 pairs.
        auto pairs = static_cast<int64_t>(std::floor(std::min(a->second.quantity, b->second.quantity) + 1e-9));
        if (pairs <= 0) continue;
        double pair_price = a->second.net_price + b->second.net_price;
        // A pair already cheaper than the bundle is skipped, which keeps the discount from going
        // negative.
        if (pair_price < offer.bundle_price) continue;
        double discount = (pair_price - offer.bundle_price) * static_cast<double>(pairs);
        // Splits by price: prices 30 and 20, a bundle at 40 and 2 pairs save 20, of which 12 goes
        // to the first product. A pair price of 0 would otherwise divide by zero.
        double first_share = a->second.net_price / (pair_price == 0 ? 1.0 : pair_price) * discount;
        std::string label = offer_label(offer, pairs);
        auto spread = [&](const ProductInCart& product, double share) {
            double quantity = std::max(0.0001, product.quantity);
            for (size_t line : product.lines) {
                // Shares by quantity: 12 over lines of 1 and 2 units gives 4 and 8.
                result.line_discounts[line] += share * lines[line].quantity / quantity;
                result.line_labels[line] = label;
            }
        };
        spread(a->second, first_share);
        spread(b->second, discount - first_share);
        total += discount;
        labels.push_back(label);
        result.groups.push_back({offer.name.empty() ? std::string("Bundle") : offer.name, offer.first, offer.second,
                                 pairs, offer.bundle_price});
    }
    result.total_discount = std::round(total * 10000) / 10000;
    for (size_t i = 0; i < labels.size(); ++i) result.label += (i ? " | " : "") + labels[i];
    return result;
}

}  // namespace orvessa
