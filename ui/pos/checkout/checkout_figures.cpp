/*
 * Turns a cart into the figures and JSON arguments of an invoice or a quotation. checkout_figures
 * runs first and fixes the amounts for one kind of checkout; the argument builders copy those
 * amounts and add the lines, the customer and, for an invoice, the delivery and project data.
 * Nothing here keeps state or calls the store, so the same inputs give the same arguments. The
 * figures and the cart passed to a builder must belong together, because lines come from the cart
 * and totals from the figures.
 */
#include "ui/pos/checkout/checkout_figures.hpp"

#include <QLocale>
#include <QString>
#include <algorithm>

#include "devices/export/formatting.hpp"
#include "store/catalog/catalog_support.hpp"

namespace orvessa::ui::pos {

CheckoutFigures checkout_figures(const CartTotals& totals, const Cart& cart, double tax_rate, FigureKind kind) {
    // The shown cart's terms, less what this kind of checkout leaves out, through the store's arithmetic.
    sales::SaleTerms terms = totals.terms;
    // The caller's rate replaces the one in the copied terms, so the tax computed and the rate
    // recorded on the invoice agree.
    terms.tax_rate = tax_rate;
    // Terms are zeroed before compute_sale so that tax and total follow from what is left. A
    // payment keeps loyalty and delivery, fast cash drops loyalty, and a quotation drops both.
    if (kind != FigureKind::Payment) terms.loyalty_discount = 0;
    if (kind == FigureKind::Quotation) terms.delivery_fee = 0;
    sales::SaleFigures sale = sales::compute_sale(terms);
    CheckoutFigures f;
    f.subtotal = sale.subtotal;
    f.discount = sale.discount;
    f.bundle = sale.bundle;
    f.bundle_label = cart.bundle.label;
    f.tax_rate = tax_rate;
    f.tax = sale.tax;
    f.delivery = sale.delivery;
    f.loyalty = sale.loyalty;
    // Matches the loyalty rule above: no points are reported as spent when their discount was left
    // out.
    f.redeemed_points = kind == FigureKind::Payment ? cart.redeemed_points : 0;
    f.total = sale.total;
    return f;
}

Json invoice_lines(const Cart& cart, bool with_serials) {
    Json lines = Json::array();
    for (const CartLine& line : cart.items) {
        Json modifiers = Json::array();
        // A variant travels as a modifier entry; a line without one sends an empty array.
        if (line.variant_id)
            modifiers.push_back({{"type", "variant"}, {"id", *line.variant_id}, {"name", line.variant_name.value_or("")}});
        // The line's discount is per unit while the row wants it for the whole line: 3 pieces at
        // 0.50 off send 1.50.
        Json row = {{"product_id", line.product_id},
                    {"name", line.name},
                    {"quantity", line.quantity},
                    {"unit_price", line.unit_price},
                    {"discount", line.quantity * line.discount},
                    {"total", line.total},
                    {"cost_price", line.product.is_object() ? commerce::row_number(line.product, "cost_price") : 0.0},
                    {"modifiers_data", modifiers}};
        // The unit fields are sent only for a pack, such as a box of 12. A line sold by the single
        // piece goes without them.
        if (line.quantity_per_unit() != 1) {
            row["unit_name"] = line.unit_name();
            row["quantity_per_unit"] = line.quantity_per_unit();
        }
        // With serials asked for, a line without one sends null; otherwise the key is absent.
        if (with_serials) row["serial_number"] = line.serial_number ? Json(*line.serial_number) : Json(nullptr);
        lines.push_back(std::move(row));
    }
    return lines;
}

// Uses the English locale whatever the system's, so 1234.5 reads "1,234.50".
std::string grouped_amount(double amount) {
    return QLocale(QLocale::English).toString(amount, 'f', 2).toStdString();
}

std::string invoice_notes(const CheckoutFigures& figures, const std::string& points_note,
                          const std::string& payment_note, const std::string& currency) {
    // Each part starts with a line break, and the trim at the end removes the first one. With no
    // parts the result is empty, which invoice_arguments sends as null.
    std::string notes;
    if (!points_note.empty()) notes += "\n" + points_note;
    if (figures.bundle > 0)
        notes += "\nعرض مجمع: " + figures.bundle_label + " (-" + devices::format_currency(figures.bundle, currency) + ")";
    if (!payment_note.empty()) notes += "\n" + payment_note;
    return commerce::trim_text(notes);
}

Json invoice_arguments(const Cart& cart, const CheckoutFigures& figures, const SaleContext& sale, double exchange_rate,
                       const std::string& payment_method, double paid_amount, const std::string& notes,
                       bool with_serials) {
    std::string site = !cart.site_name.empty() ? cart.site_name : cart.project_name;
    Json customer_id = cart.customer.is_object() && cart.customer.contains("id") ? cart.customer["id"] : Json(nullptr);
    // All reductions go out as one money amount, even if the cart's discount was a percent: 10
    // discount, 5 bundle and 2 loyalty give 17. An exchange rate of zero or less is sent as 1.
    return {{"branch_id", sale.branch_id},
            {"user_id", sale.user_id},
            {"customer_id", customer_id},
            {"items", invoice_lines(cart, with_serials)},
            {"subtotal", figures.subtotal},
            {"discount_type", "amount"},
            {"discount_value", figures.discount + figures.bundle + figures.loyalty},
            {"tax_rate", figures.tax_rate},
            {"tax_amount", figures.tax},
            {"total", figures.total},
            {"paid_amount", paid_amount},
            {"payment_method", payment_method},
            {"notes", notes.empty() ? Json(nullptr) : Json(notes)},
            {"currency_code", cart.currency},
            {"exchange_rate", exchange_rate > 0 ? exchange_rate : 1.0},
            {"order_type", cart.is_delivery ? "delivery" : "sale"},
            {"shipping_address", cart.is_delivery ? Json(cart.delivery_address) : Json(nullptr)},
            {"shipping_phone", cart.is_delivery ? Json(cart.delivery_phone) : Json(nullptr)},
            {"shipping_status", cart.is_delivery ? "pending" : "none"},
            {"delivery_fee", figures.delivery},
            {"project_id", cart.project_id ? Json(*cart.project_id) : Json(nullptr)},
            {"site_name", site}};
}

Json quotation_arguments(const Cart& cart, const CheckoutFigures& figures, const SaleContext& sale, double exchange_rate) {
    Json lines = Json::array();
    for (const CartLine& line : cart.items)
        lines.push_back({{"product_id", line.product_id},
                         {"unit_price", line.unit_price},
                         {"quantity", line.quantity},
                         {"discount", 0},
                         {"total", line.total}});
    Json customer_id = cart.customer.is_object() && cart.customer.contains("id") ? cart.customer["id"] : Json(nullptr);
    // Only the discount and the bundle are added up here, since quotation figures carry no
    // loyalty.
    return {{"branch_id", sale.branch_id},
            {"user_id", sale.user_id},
            {"customer_id", customer_id},
            {"items", lines},
            {"subtotal", figures.subtotal},
            {"discount_type", "amount"},
            {"discount_value", figures.discount + figures.bundle},
            {"tax_rate", figures.tax_rate},
            {"tax_amount", figures.tax},
            {"total", figures.total},
            {"currency_code", cart.currency},
            {"exchange_rate", exchange_rate > 0 ? exchange_rate : 1.0}};
}

}  // namespace orvessa::ui::pos
