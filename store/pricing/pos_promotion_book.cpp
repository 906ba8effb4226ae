// The till prices every card and every line from this index instead of walking the whole feed.
#include "store/pricing/pos_promotion_book.hpp"

#include <algorithm>

#include "store/catalog/catalog_support.hpp"
#include "store/core/operation_registry.hpp"
#include "store/pricing/promotions_support.hpp"

namespace orvessa {
namespace {

// Bundles and values of 0 or less never price a single line.
bool usable(const Json& row, PosPromotion& out) {
    // Trimming and lowering come first, so " Bundle_2 " is still recognised as a bundle and kept
    // out of the single-line lists.
    std::string type = ascii_lower(trim_text(commerce::as_text(row.value("discount_type", Json(nullptr)))));
    double value = commerce::row_number(row, "discount_value");
    if (type == "bundle_2" || value <= 0) return false;
    out.name = commerce::as_text(row.value("name", Json(nullptr)));
    out.percent = commerce::is_percentage_type(type);
    out.value = value;
    // The whole row is kept because choose_pos_promotion hands it back to its caller.
    out.row = row;
    return true;
}

}  // namespace

PosPromotionBook::PosPromotionBook(const Json& feed) {
    // Anything but an object leaves the book empty, and choose then returns prices unchanged.
    if (!feed.is_object()) return;
    if (feed.contains("product_specific"))
        for (const Json& row : feed["product_specific"]) {
            PosPromotion promotion;
            if (usable(row, promotion))
                m_by_product[static_cast<int64_t>(commerce::row_number(row, "product_id"))].push_back(std::move(promotion));
        }
    if (feed.contains("global"))
        for (const Json& row : feed["global"]) {
            PosPromotion promotion;
            if (usable(row, promotion)) m_global.push_back(std::move(promotion));
        }
    // Bundle rows bypass usable, since they carry bundle_price and a pair of ids; a row without
    // exactly two ids is skipped.
    if (feed.contains("bundle_2"))
        for (const Json& row : feed["bundle_2"]) {
            const Json& ids = row.value("product_ids", Json::array());
            if (!ids.is_array() || ids.size() != 2) continue;
            m_bundles.push_back({commerce::as_text(row.value("name", Json(nullptr))), commerce::row_number(row, "bundle_price"),
                                 static_cast<int64_t>(json_number(ids[0])), static_cast<int64_t>(json_number(ids[1]))});
        }
}

// The returned promotion points into this book, so it is valid only while the book lives and is
// not reassigned.
PosPromotionChoice PosPromotionBook::choose(int64_t product_id, double price, double exchange_rate) const {
    PosPromotionChoice best{price, 0.0, nullptr};
    double rate = exchange_rate > 0 ? exchange_rate : 1.0;
    auto consider = [&](const PosPromotion& promotion) {
        // At price 50 and rate 2, 10 percent takes off 5, while a fixed 20 in the base currency
        // takes off 20 / 2 = 10 and wins with 40.
        double discount = promotion.percent ? price * promotion.value / 100 : promotion.value / rate;
        // The inner max keeps the upper bound from falling below the lower one when the price is
        // negative, which std::clamp requires.
        discount = std::clamp(discount, 0.0, std::max(price, 0.0));
        double final_price = price - discount;
        // The first candidate is taken even when it lowers nothing, so a price of 0 still reports
        // its promotion. After that the strict comparison keeps the earlier one on a tie.
        if (!best.promotion || final_price < best.final_price) best = {final_price, discount, &promotion};
    };
    auto own = m_by_product.find(product_id);
    if (own != m_by_product.end())
        for (const PosPromotion& promotion : own->second) consider(promotion);
    for (const PosPromotion& promotion : m_global) consider(promotion);
    return best;
}

const PosPromotion* PosPromotionBook::first_for(int64_t product_id) const {
    auto own = m_by_product.find(product_id);
    // Returns by feed order without comparing discounts, because there is no price yet to compare
    // them on.
    if (own != m_by_product.end() && !own->second.empty()) return &own->second.front();
    return m_global.empty() ? nullptr : &m_global.front();
}

}  // namespace orvessa
