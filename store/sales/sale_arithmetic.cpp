#include "store/sales/sale_arithmetic.hpp"

#include <algorithm>
#include <cmath>

#include "store/core/currency_amounts.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/number_text.hpp"

namespace orvessa::sales {

SaleFigures compute_sale(const SaleTerms& terms) {
    SaleFigures figures;
    std::vector<BundleLine> bundle_lines;
    bundle_lines.reserve(terms.lines.size());
    for (const SaleLineTerms& line : terms.lines) {
        double net_price = line.unit_price - line.discount;
        double total = line.quantity * net_price;
        figures.line_totals.push_back(total);
        figures.subtotal += total;
        bundle_lines.push_back({line.product_id, line.quantity, std::max(0.0, net_price)});
    }
    // Bundle prices are kept in the base currency; the lines are in the sale's.
    std::vector<PosBundleOffer> offers = terms.bundles;
    if (terms.exchange_rate > 0 && terms.exchange_rate != 1)
        for (PosBundleOffer& offer : offers) offer.bundle_price /= terms.exchange_rate;
    figures.bundle_result = calculate_bundle_discount(bundle_lines, offers);
    figures.bundle = figures.bundle_result.total_discount;
    figures.discount = terms.discount_type == "percent" ? figures.subtotal * terms.discount_value / 100
                                                        : terms.discount_value;
    figures.taxable = figures.subtotal - figures.discount - figures.bundle;
    figures.tax = figures.taxable * terms.tax_rate / 100;
    figures.delivery = terms.delivery_fee;
    figures.loyalty = terms.loyalty_discount;
    figures.total = std::max(0.0, figures.taxable + figures.tax + figures.delivery - figures.loyalty);
    return figures;
}

void require_same_money(const char* figure_ar, const char* figure_en, double given, double computed) {
    if (same_money(given, computed)) return;
    std::string sent = amount_text(given);
    std::string lines = amount_text(round_money(computed, 4));
    throw UserError("totals_mismatch",
                    std::string(figure_ar) + " المرسل (" + sent + ") لا يطابق ما تحسبه البنود (" + lines + ")",
                    std::string("The ") + figure_en + " given (" + sent + ") does not match its lines (" + lines + ")");
}

}  // namespace orvessa::sales
