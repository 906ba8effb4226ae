// Recording checks; a check written during a collection is kept or rolled back with that collection.
#include "store/banking/checks.hpp"

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

std::optional<std::string> opt_text(const Json& data, const char* name) {
    const Json& value = column_value(data, name);
    if (value.is_null()) return std::nullopt;
    return json_text(value);
}

std::string text_or(const Json& data, const char* name, const char* fallback) {
    std::string text = opt_text(data, name).value_or("");
    return text.empty() ? fallback : text;
}

CheckRecord check_from_json(const Json& data) {
    CheckRecord check;
    check.check_number = json_text(column_value(data, "check_number"));
    check.bank_name = json_text(column_value(data, "bank_name"));
    check.branch_name = opt_text(data, "branch_name");
    check.amount = json_number(column_value(data, "amount"));
    check.due_date = json_text(column_value(data, "due_date"));
    check.type = text_or(data, "type", "incoming");
    check.status = text_or(data, "status", "pending");
    check.drawer_name = opt_text(data, "drawer_name");
    check.payee_name = opt_text(data, "payee_name");
    check.customer_id = json_id(column_value(data, "customer_id"));
    check.invoice_id = json_id(column_value(data, "invoice_id"));
    check.purchase_id = json_id(column_value(data, "purchase_id"));
    check.notes = opt_text(data, "notes");
    check.currency_code = text_or(data, "currency_code", "ILS");
    double rate = json_number(column_value(data, "exchange_rate"));
    check.exchange_rate = rate > 0 ? rate : 1.0;
    return check;
}

struct CheckRequest {
    CheckRecord check;
    static auto fields() { return std::tuple{parsed("check_data", &CheckRequest::check, check_from_json)}; }
};

}  // namespace

int64_t add_check(Database& db, const CheckRecord& check) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    Statement insert = connection.cached(
        "INSERT INTO checks (check_number, bank_name, branch_name, amount, due_date, type, status, drawer_name, "
        "payee_name, customer_id, invoice_id, purchase_id, notes, currency_code, exchange_rate, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind_text(1, check.check_number).bind_text(2, check.bank_name).bind(3, opt_json(check.branch_name));
    insert.bind_double(4, check.amount).bind_text(5, check.due_date).bind_text(6, check.type);
    insert.bind_text(7, check.status.empty() ? "pending" : check.status).bind(8, opt_json(check.drawer_name));
    insert.bind(9, opt_json(check.payee_name)).bind(10, opt_json(check.customer_id));
    insert.bind(11, opt_json(check.invoice_id)).bind(12, opt_json(check.purchase_id)).bind(13, opt_json(check.notes));
    insert.bind_text(14, check.currency_code.empty() ? "ILS" : check.currency_code);
    insert.bind_double(15, check.exchange_rate > 0 ? check.exchange_rate : 1.0).bind_text(16, utc_timestamp());
    insert.run();
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

void register_check_operations(OperationRegistry& registry) {
    registry.add<CheckRequest>({"add_check", Access::needs("banks_manage")},
                               [](Database& db, const CheckRequest& q) -> Json { return add_check(db, q.check); });
}

}  // namespace orvessa
