#include "store/sales/web_orders.hpp"

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/row_values.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/core/typed_request.hpp"
#include "store/parties/party_records.hpp"
#include "store/sales/invoice_engine.hpp"
#include "store/sales/price_authority.hpp"

namespace orvessa {
namespace {

std::string joined(std::initializer_list<std::string> parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        std::string trimmed = trim_text(part);
        if (trimmed.empty()) continue;
        out += (out.empty() ? "" : separator) + trimmed;
    }
    return out;
}

int64_t find_or_add_customer(Database& db, const Json& order, int64_t web_order_id) {
    const Json& billing = column_value(order, "billing");
    std::string phone = trim_text(text_of(billing, "phone"));
    if (!phone.empty()) {
        auto found = db.get_connection().scalar(
            "SELECT id FROM customers WHERE phone = ? AND COALESCE(is_active, 1) = 1 ORDER BY id LIMIT 1", Json::array({phone}));
        if (found && found->is_number_integer()) return found->get<int64_t>();
    }
    NewCustomer customer;
    customer.name = joined({text_of(billing, "first_name"), text_of(billing, "last_name")}, " ");
    if (customer.name.empty()) customer.name = "زبون المتجر الإلكتروني #" + std::to_string(web_order_id);
    if (!phone.empty()) customer.phone = phone;
    std::string address = joined({text_of(billing, "address_1"), text_of(billing, "city")}, ", ");
    if (!address.empty()) customer.address = address;
    return add_customer(db, customer);
}

int64_t local_product(Connection& connection, const Json& line) {
    auto web_id = json_id(column_value(line, "product_id"));
    if (web_id) {
        auto found = connection.scalar("SELECT id FROM products WHERE web_id = ? AND COALESCE(is_active, 1) = 1 LIMIT 1",
                                       Json::array({*web_id}));
        if (found && found->is_number_integer()) return found->get<int64_t>();
    }
    std::string sku = trim_text(text_of(line, "sku"));
    if (!sku.empty()) {
        auto found = connection.scalar("SELECT id FROM products WHERE barcode = ? AND COALESCE(is_active, 1) = 1 LIMIT 1",
                                       Json::array({sku}));
        if (found && found->is_number_integer()) return found->get<int64_t>();
    }
    std::string name = text_of(line, "name");
    throw UserError("web_order_unknown_product", "المنتج '" + name + "' من طلب المتجر غير موجود في البرنامج",
                    "The web order's product '" + name + "' is not in the catalog");
}

// The order as a sale: WooCommerce line totals are after the store's coupons, so the difference from
// quantity x price is the line's discount; the shipping is the delivery fee; tax as the store charged it.
InvoiceRequest delivery_sale(Database& db, const Json& order, int64_t web_order_id, int64_t customer_id,
                             std::optional<int64_t> user_id, int64_t branch_id) {
    InvoiceRequest sale;
    sale.branch_id = branch_id;
    sale.user_id = user_id;
    sale.customer_id = customer_id;
    const Json& lines = column_value(order, "line_items");
    for (const Json& line : lines.is_array() ? lines : Json::array()) {
        InvoiceLineInput item;
        item.product_id = local_product(db.get_connection(), line);
        item.quantity = number_of(line, "quantity");
        item.unit_price = number_of(line, "price");
        double total = number_of(line, "total", item.quantity * item.unit_price);
        item.discount = std::max(0.0, item.quantity * item.unit_price - total);
        item.total = total;
        sale.subtotal += total;
        sale.items.push_back(item);
    }
    if (sale.items.empty())
        throw UserError("empty_sale", "طلب المتجر لا يحتوي على منتجات", "The web order has no products");
    sale.tax_amount = number_of(order, "total_tax");
    sale.tax_rate = sale.subtotal > 0 ? sale.tax_amount * 100 / sale.subtotal : 0;
    sale.delivery_fee = number_of(order, "shipping_total");
    sale.total = sale.subtotal + sale.tax_amount + sale.delivery_fee;
    // Paid online when the store says so; otherwise the customer pays at the door.
    bool paid = !column_value(order, "date_paid").is_null() && text_of(order, "payment_method") != "cod";
    sale.payment_method = paid ? "card" : "credit";
    sale.paid_amount = paid ? sale.total : 0;
    sale.order_type = "delivery";
    sale.shipping_status = "pending";
    const Json& shipping = column_value(order, "shipping");
    const Json& billing = column_value(order, "billing");
    std::string address = joined({text_of(shipping, "address_1"), text_of(shipping, "address_2"), text_of(shipping, "city")}, ", ");
    if (address.empty()) address = joined({text_of(billing, "address_1"), text_of(billing, "city")}, ", ");
    if (!address.empty()) sale.shipping_address = address;
    std::string phone = trim_text(text_of(billing, "phone"));
    if (!phone.empty()) sale.shipping_phone = phone;
    sale.notes = "طلب المتجر الإلكتروني #" + std::to_string(web_order_id);
    return sale;
}

struct WebOrderImport {
    Json order;
    int64_t branch_id = 1;
    Json user_id;
    static auto fields() {
        using R = WebOrderImport;
        return std::tuple{field("order", &R::order), field("branch_id", &R::branch_id, 1),
                          field("user_id", &R::user_id, nullptr).acting()};
    }
};

Json import_web_order(Database& db, const WebOrderImport& request, const Args& args) {
    auto web_order_id = json_id(column_value(request.order, "id"));
    if (!request.order.is_object() || !web_order_id)
        throw UserError("invalid_web_order", "طلب المتجر غير صالح", "The web order is not valid");
    Connection& connection = db.get_connection();
    // The write lock is taken before the order is looked up: two workstations never both import it.
    WriteTransaction transaction(connection);
    auto existing = connection.scalar("SELECT id FROM invoices WHERE web_order_id = ? LIMIT 1", Json::array({*web_order_id}));
    if (existing && existing->is_number_integer()) {
        transaction.commit();
        return {{"invoice_id", *existing}, {"created", false}};
    }
    int64_t customer_id = find_or_add_customer(db, request.order, *web_order_id);
    InvoiceRequest sale = delivery_sale(db, request.order, *web_order_id, customer_id, json_id(request.user_id), request.branch_id);
    sales::require_store_prices(db, args, sale, 0);
    int64_t invoice_id = create_invoice(db, sale);
    connection.execute("UPDATE invoices SET web_order_id = ? WHERE id = ?", Json::array({*web_order_id, invoice_id}));
    transaction.commit();
    return {{"invoice_id", invoice_id}, {"created", true}};
}

}  // namespace

void register_web_order_operations(OperationRegistry& registry) {
    registry.add<WebOrderImport>({"import_web_order", Access::needs("pos_access")},
                                 [](Database& db, const WebOrderImport& request, const Args& args) -> Json {
                                     return import_web_order(db, request, args);
                                 });
}

}  // namespace orvessa
