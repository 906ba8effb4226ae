#include "store/sales/sale_settlement.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "store/catalog/product_unit_lookup.hpp"
#include "store/core/currency_amounts.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::sales {
namespace {

// The discount of a line for the whole line: the given one, or what the given total leaves off the price.
// Both given must agree.
double line_discount(const InvoiceLineInput& line) {
    double gross = line.quantity * line.unit_price;
    if (!line.total) return line.discount;
    if (line.discount != 0) require_same_money("إجمالي البند", "line total", *line.total, gross - line.discount);
    return gross - *line.total;
}

}  // namespace

SaleTerms sale_terms_of(const InvoiceRequest& request, double loyalty_discount) {
    SaleTerms terms;
    for (const InvoiceLineInput& line : request.items) {
        double per_unit = line.quantity > 0 ? line_discount(line) / line.quantity : 0;
        terms.lines.push_back({line.product_id, line.quantity, line.unit_price, per_unit, line.quantity_per_unit});
    }
    std::string type = request.discount_type.value_or("amount");
    terms.discount_type = type == "percent" || type == "percentage" || type == "%" ? "percent" : "amount";
    // The till folds the points into the invoice discount; they are not part of the taxed amount.
    terms.discount_value = request.discount_value - (terms.discount_type == "amount" ? loyalty_discount : 0);
    terms.loyalty_discount = loyalty_discount;
    terms.tax_rate = request.tax_rate;
    terms.delivery_fee = request.delivery_fee;
    terms.currency_code = request.currency_code.empty() ? "ILS" : request.currency_code;
    terms.exchange_rate = request.exchange_rate > 0 ? request.exchange_rate : 1;
    return terms;
}

InvoiceRequest settle_sale(Database& db, const InvoiceRequest& request, double loyalty_discount) {
    InvoiceRequest sale = request;
    for (double value : {sale.subtotal, sale.discount_value, sale.tax_rate, sale.tax_amount, sale.total,
                         sale.paid_amount, sale.delivery_fee, sale.exchange_rate, loyalty_discount})
        if (!std::isfinite(value)) throw invalid_number_error();
    Connection& connection = db.get_connection();
    for (InvoiceLineInput& line : sale.items) {
        if (!std::isfinite(line.quantity) || !std::isfinite(line.unit_price) || !std::isfinite(line.discount) ||
            (line.total && !std::isfinite(*line.total)))
            throw invalid_number_error();
        resolve_product_unit(connection, line.product_id, line.quantity_per_unit, line.unit_name);
    }
    SaleFigures figures = compute_sale(sale_terms_of(sale, loyalty_discount));
    require_same_money("المجموع الفرعي", "subtotal", request.subtotal, figures.subtotal);
    require_same_money("الضريبة", "tax", request.tax_amount, figures.tax);
    require_same_money("الإجمالي", "total", request.total, figures.total);

    const std::string currency = sale.currency_code.empty() ? "ILS" : sale.currency_code;
    auto money = [&](double amount) { return round_to_currency(amount, currency); };
    for (size_t i = 0; i < sale.items.size(); ++i) {
        InvoiceLineInput& line = sale.items[i];
        line.total = money(figures.line_totals[i]);
        line.discount = money(line.quantity * line.unit_price - figures.line_totals[i]);
    }
    sale.subtotal = money(figures.subtotal);
    sale.discount_value = money(request.discount_value);
    sale.tax_amount = money(figures.tax);
    sale.delivery_fee = money(figures.delivery);
    sale.total = money(figures.total);
    // What the till hands over is its unrounded total; a paid amount within half a cent of it is the total.
    sale.paid_amount = same_money(request.paid_amount, figures.total) ? sale.total : money(request.paid_amount);
    return sale;
}

double loyalty_points_value(Database& db, double points) {
    if (!(points > 0)) return 0;
    std::string text = db.get_setting("loyalty_point_value", std::string("0.1")).value_or("0.1");
    double value = 0.1;
    try {
        value = std::stod(text);
    } catch (const std::exception&) {
        value = 0.1;
    }
    return points * value;
}

}  // namespace orvessa::sales
