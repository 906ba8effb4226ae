#include "ui/pos/checkout/payment_currencies.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "store/catalog/catalog_support.hpp"
#include "store/core/money.hpp"

namespace orvessa::ui::pos {

namespace {

// A typed amount: not a number (or not finite) is nothing.
std::optional<double> typed_amount(const std::string& text) {
    std::string trimmed = commerce::trim_text(text);
    if (trimmed.empty()) return std::nullopt;
    try {
        size_t used = 0;
        double value = std::stod(trimmed, &used);
        if (used != trimmed.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

double non_negative(const std::string& text) { return std::max(0.0, typed_amount(text).value_or(0)); }

}  // namespace

std::vector<PaymentCurrency> payment_currencies(const Json& currencies) {
    std::vector<PaymentCurrency> offered;
    if (!currencies.is_array()) return offered;
    for (const Json& row : currencies) {
        if (!row.is_object()) continue;
        if (row.contains("is_active") && !flag_of(row, "is_active")) continue;
        double rate = commerce::row_number(row, "exchange_rate");
        if (!(rate > 0)) continue;
        offered.push_back({commerce::as_text(row.value("code", Json(""))), commerce::as_text(row.value("name", Json(""))), rate});
    }
    return offered;
}

MixedFigures mixed_figures(const std::string& cash, const std::string& card, const std::vector<CheckRow>& rows,
                           double pay_rate, double cart_rate, double total) {
    MixedFigures f;
    if (!(pay_rate > 0)) pay_rate = 1;
    if (!(cart_rate > 0)) cart_rate = 1;
    f.ratio = pay_rate / cart_rate;
    double checks = 0;
    for (const CheckRow& row : rows) {
        std::optional<double> amount = typed_amount(row.amount_text);
        bool filled = !commerce::trim_text(row.number).empty() || !commerce::trim_text(row.bank).empty() ||
                      !commerce::trim_text(row.due_date).empty() || (amount && *amount > 0);
        if (!filled) continue;
        if (!commerce::trim_text(row.amount_text).empty() && !amount) continue;  // an amount that is no number
        double value = std::max(0.0, amount.value_or(0));
        checks += value;
        f.checks.push_back({commerce::trim_text(row.number), commerce::trim_text(row.bank),
                            commerce::trim_text(row.due_date), round_money(value * f.ratio)});
    }
    f.entered = round_money(non_negative(cash) + non_negative(card) + checks);
    f.paid = round_money(f.entered * pay_rate / cart_rate);
    f.remaining = round_money(std::max(0.0, total - f.paid));
    return f;
}

}  // namespace orvessa::ui::pos
