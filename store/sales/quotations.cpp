// Quotations are written whole or not at all and never touch stock, balances or the books.
#include "store/sales/quotations.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/document_numbers.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/sales/invoice_engine.hpp"

namespace orvessa {

namespace {

Json opt(const std::optional<int64_t>& value) { return value ? Json(*value) : Json(nullptr); }
Json opt(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

void check_quotation(const QuotationRequest& request) {
    if (request.items.empty())
        throw UserError("empty_quotation", "لا يمكن حفظ عرض سعر بلا أصناف", "A quotation needs at least one item");
    for (const QuotationLine& line : request.items) {
        if (line.product_id <= 0)
            throw UserError("invalid_product", "صنف غير صالح في عرض السعر", "A quotation line has no valid product");
        if (!(line.quantity > 0) || !std::isfinite(line.quantity))
            throw UserError("invalid_quantity", "كمية الصنف يجب أن تكون أكبر من صفر",
                            "Every line needs a quantity greater than zero");
        if (!std::isfinite(line.unit_price) || line.unit_price < 0)
            throw UserError("invalid_price", "سعر الصنف غير صالح", "A line has an invalid price");
    }
    if (!std::isfinite(request.total) || request.total < 0)
        throw UserError("negative_amount", "إجمالي عرض السعر لا يمكن أن يكون سالباً", "The total cannot be negative");
}

}  // namespace

std::string generate_quotation_number(Database& db) {
    return next_day_number(db.get_connection(), "QUO-", "quotations", "quotation_number");
}

std::pair<int64_t, std::string> create_quotation(Database& db, const QuotationRequest& r) {
    check_quotation(r);
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    std::string number = generate_quotation_number(db);
    connection.execute(
        "INSERT INTO quotations (quotation_number, customer_id, branch_id, user_id, subtotal, discount_type, "
        "discount_value, tax_rate, tax_amount, total, notes, status, currency_code, exchange_rate, project_id, "
        "site_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'open', ?, ?, ?, ?)",
        Json::array({number, opt(r.customer_id), r.branch_id.value_or(1), r.user_id.value_or(1), r.subtotal,
                     r.discount_type ? Json(*r.discount_type) : Json("fixed"), r.discount_value, r.tax_rate,
                     r.tax_amount, r.total, opt(r.notes), r.currency_code.empty() ? "ILS" : r.currency_code,
                     r.exchange_rate > 0 ? r.exchange_rate : 1.0, opt(r.project_id), opt(r.site_name)}));
    int64_t id = connection.last_insert_rowid();
    for (const QuotationLine& line : r.items)
        connection.execute(
            "INSERT INTO quotation_items (quotation_id, product_id, quantity, unit_price, discount, total) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            Json::array({id, line.product_id, line.quantity, line.unit_price, line.discount,
                         line.total ? *line.total : line.quantity * line.unit_price}));
    transaction.commit();
    return {id, number};
}

Json get_quotations(Database& db, const std::optional<std::string>& status, const std::string& search, int limit) {
    std::string sql =
        "SELECT q.*, c.name AS customer_name, "
        "(SELECT COUNT(*) FROM quotation_items i WHERE i.quotation_id = q.id) AS items_count "
        "FROM quotations q LEFT JOIN customers c ON c.id = q.customer_id WHERE 1 = 1";
    Json params = Json::array();
    std::string wanted = ascii_lower(commerce::trim_text(status.value_or("")));
    if (!wanted.empty()) {
        sql += " AND LOWER(q.status) = ?";
        params.push_back(wanted);
    }
    std::string text = commerce::trim_text(search);
    if (!text.empty()) {
        // LIKE folds ASCII case only; Arabic has no case, so that is enough here. The text is escaped so that
        // a '%' typed by the user is a character, not a wildcard.
        std::string escaped;
        for (char c : text) {
            if (c == '%' || c == '_' || c == '\\') escaped += '\\';
            escaped += c;
        }
        sql += " AND (q.quotation_number LIKE ? ESCAPE '\\' OR COALESCE(c.name, '') LIKE ? ESCAPE '\\')";
        params.push_back("%" + escaped + "%");
        params.push_back("%" + escaped + "%");
    }
    sql += " ORDER BY q.created_at DESC, q.id DESC LIMIT ?";
    params.push_back(std::max(0, limit));
    return db.get_connection().query(sql, params);
}

Json get_quotation_with_items(Database& db, int64_t quotation_id) {
    Connection& connection = db.get_connection();
    Json header = connection.query(
        "SELECT q.*, c.name AS customer_name FROM quotations q LEFT JOIN customers c ON c.id = q.customer_id "
        "WHERE q.id = ?",
        Json::array({quotation_id}));
    if (header.empty()) throw UserError("not_found", "عرض السعر غير موجود", "Quotation not found");
    Json lines = connection.query(
        "SELECT i.*, p.name AS product_name, p.barcode FROM quotation_items i "
        "LEFT JOIN products p ON p.id = i.product_id WHERE i.quotation_id = ? ORDER BY i.id",
        Json::array({quotation_id}));
    return Json::array({header[0], lines});
}

namespace {

UserError not_open() {
    return UserError("quotation_not_open", "عرض السعر تم تحويله مسبقاً أو غير صالح",
                     "The quotation was already converted or is not valid");
}

double number_or(const Json& value, double fallback) { return value.is_number() ? value.get<double>() : fallback; }
std::string text_or(const Json& value, const std::string& fallback) {
    return value.is_string() && !value.get<std::string>().empty() ? value.get<std::string>() : fallback;
}

// The invoice the quotation becomes: its own lines and figures, paid in cash by the converting user.
InvoiceRequest invoice_of(Connection& connection, const Json& quotation, std::optional<int64_t> user_id) {
    InvoiceRequest request;
    request.branch_id = quotation["branch_id"].is_number() ? quotation["branch_id"].get<int64_t>() : 1;
    request.user_id = user_id;
    if (quotation["customer_id"].is_number()) request.customer_id = quotation["customer_id"].get<int64_t>();
    Json lines = connection.query(
        "SELECT product_id, quantity, unit_price, discount, total FROM quotation_items WHERE quotation_id = ? "
        "ORDER BY id",
        Json::array({quotation["id"]}));
    for (const Json& line : lines) {
        InvoiceLineInput item;
        item.product_id = line["product_id"].get<int64_t>();
        item.quantity = number_or(line["quantity"], 0);
        item.unit_price = number_or(line["unit_price"], 0);
        item.discount = number_or(line["discount"], 0);
        item.total = number_or(line["total"], item.quantity * item.unit_price);
        request.items.push_back(item);
    }
    request.subtotal = number_or(quotation["subtotal"], 0);
    request.discount_type = text_or(quotation["discount_type"], "fixed");
    request.discount_value = number_or(quotation["discount_value"], 0);
    request.tax_rate = number_or(quotation["tax_rate"], 0);
    request.tax_amount = number_or(quotation["tax_amount"], 0);
    request.total = number_or(quotation["total"], 0);
    request.paid_amount = request.total;
    request.payment_method = "cash";
    request.notes = "محول من عرض سعر رقم " + quotation["quotation_number"].get<std::string>();
    request.is_posted = true;
    request.currency_code = text_or(quotation["currency_code"], "ILS");
    request.exchange_rate = number_or(quotation["exchange_rate"], 1.0);
    if (!(request.exchange_rate > 0)) request.exchange_rate = 1.0;
    if (quotation["project_id"].is_number()) request.project_id = quotation["project_id"].get<int64_t>();
    if (quotation["site_name"].is_string()) request.site_name = quotation["site_name"].get<std::string>();
    return request;
}

}  // namespace

int64_t convert_quotation_to_invoice(Database& db, int64_t quotation_id, std::optional<int64_t> user_id) {
    Connection& connection = db.get_connection();
    int64_t invoice_id = 0;
    {
        // Read under the write lock: a second converter waits here and then finds the quotation converted.
        WriteTransaction transaction(connection, Durability::Full);
        Json found = connection.query("SELECT * FROM quotations WHERE id = ?", Json::array({quotation_id}));
        if (found.empty()) throw UserError("not_found", "عرض السعر غير موجود", "Quotation not found");
        const Json& quotation = found[0];
        if (quotation["status"] != "open") throw not_open();
        invoice_id = create_invoice(db, invoice_of(connection, quotation, user_id));
        // The guard that makes the pair atomic even on a connection that did not take the lock first.
        if (connection.execute("UPDATE quotations SET status = 'converted' WHERE id = ? AND status = 'open'",
                               Json::array({quotation_id})) != 1)
            throw not_open();
        transaction.commit();
    }
    db.invalidate_reporting_caches();
    db.invalidate_product_caches();
    return invoice_id;
}

}  // namespace orvessa
