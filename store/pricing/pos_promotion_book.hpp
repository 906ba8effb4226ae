// Today's promotions indexed for the till: per product, for all products, and the two-product bundles.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

namespace orvessa {

struct PosPromotion {
    std::string name;
    bool percent = false;
    double value = 0;  // a percentage, or a fixed amount in the base currency
    Json row;          // the promotion row of the feed
};

struct PosBundleOffer {
    std::string name;
    double bundle_price = 0;
    int64_t first = 0;
    int64_t second = 0;
};

struct PosPromotionChoice {
    double final_price = 0;
    double discount = 0;                     // per unit, 0 ... price
    const PosPromotion* promotion = nullptr;  // null when none applies
};

class PosPromotionBook {
public:
    PosPromotionBook() = default;
    // `feed` is what get_all_active_promotions returns.
    explicit PosPromotionBook(const Json& feed);

    // The best promotion for a unit price given in the cart's currency: product-specific candidates before
    // global ones, the lowest final price wins, the earlier on a tie. A fixed amount is kept in the base
    // currency, so it is divided by the cart's rate (base units per cart unit) before it is taken off.
    PosPromotionChoice choose(int64_t product_id, double price, double exchange_rate = 1) const;
    // The first usable promotion that covers a product (open-price cards), or null.
    const PosPromotion* first_for(int64_t product_id) const;
    const std::vector<PosBundleOffer>& bundles() const { return m_bundles; }
    bool empty() const { return m_by_product.empty() && m_global.empty() && m_bundles.empty(); }

private:
    std::unordered_map<int64_t, std::vector<PosPromotion>> m_by_product;
    std::vector<PosPromotion> m_global;
    std::vector<PosBundleOffer> m_bundles;
};

}  // namespace orvessa
