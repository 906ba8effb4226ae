// Projects and their profitability from invoices, purchases, expenses and the party ledgers.
#include "store/dimensions/projects.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/parties/party_kinds.hpp"

namespace orvessa {

namespace {

const char* const kProjectFields[] = {"code",    "name",         "cost_center_id", "status",        "start_date",
                                      "end_date", "budget",      "notes",          "customer_id",   "site_code",
                                      "address", "contact_name", "contact_phone",  "city",          "region"};

bool is_valid_status(const Json& value) {
    return value.is_string() && (value == "active" || value == "closed" || value == "on_hold");
}

// The accepted fields present in `fields`, texts trimmed, checked; `code` and `name` may not be emptied.
Json accepted_fields(const Json& fields) {
    Json kept = Json::object();
    if (!fields.is_object()) return kept;
    for (const char* name : kProjectFields) {
        auto found = fields.find(name);
        if (found == fields.end()) continue;
        Json value = found->is_string() ? Json(trim_text(found->get<std::string>())) : *found;
        kept[name] = value;
    }
    for (const char* required : {"code", "name"})
        if (kept.contains(required) && json_text(kept[required]).empty())
            throw UserError("code_required", "يرجى إدخال الرمز والاسم", "Please enter the code and the name");
    if (kept.contains("status") && !is_valid_status(kept["status"]))
        throw UserError("invalid_status", "حالة المشروع غير معروفة", "Unknown project status");
    if (kept.contains("budget")) {
        double budget = json_number(kept["budget"]);
        if (budget < 0) throw UserError("invalid_amount", "يرجى إدخال مبلغ صحيح", "Please enter a valid amount");
        kept["budget"] = budget;
    }
    return kept;
}

void require_free_code(Connection& connection, const Json& fields, int64_t project_id) {
    if (!fields.contains("code")) return;
    if (connection.query_one("SELECT 1 FROM projects WHERE code = ? AND id <> ?", Json::array({fields["code"], project_id})))
        throw UserError("code_taken", "الرمز مستخدم من قبل", "The code is already used");
}

// Inclusive local-date bounds on a creation column, appended to `sql`.
void add_bounds(std::string& sql, Json& params, const char* column, const std::optional<std::string>& start,
                const std::optional<std::string>& end) {
    if (start && !start->empty()) {
        sql += std::string(" AND date(") + column + ", 'localtime') >= ?";
        params.push_back(start->substr(0, 10));
    }
    if (end && !end->empty()) {
        sql += std::string(" AND date(") + column + ", 'localtime') <= ?";
        params.push_back(end->substr(0, 10));
    }
}

double sum_of(Connection& connection, const std::string& sql, const Json& params) {
    auto value = connection.scalar(sql, params);
    return value && value->is_number() ? value->get<double>() : 0.0;
}

// Amount × rate added for the raising types and subtracted for all others.
double party_due(Connection& connection, const char* table, const char* raising, int64_t project_id) {
    std::string sql = "SELECT COALESCE(SUM(CASE WHEN t.transaction_type IN (" + std::string(raising) +
                      ") THEN 1 ELSE -1 END * t.amount * " + commerce::rate_sql("t") + "), 0) FROM " + table +
                      " t WHERE t.project_id = ?";
    return round_money(sum_of(connection, sql, Json::array({project_id})));
}

double percent_of(double part, double whole) {
    return std::fabs(whole) <= kMoneyTolerance ? 0.0 : round_money(part / whole * 100.0);
}

}  // namespace

int64_t add_project(Database& db, const Json& fields) {
    Json kept = accepted_fields(fields);
    if (!kept.contains("code") || !kept.contains("name"))
        throw UserError("code_required", "يرجى إدخال الرمز والاسم", "Please enter the code and the name");
    if (!kept.contains("status")) kept["status"] = "active";
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    require_free_code(connection, kept, 0);
    std::string columns;
    std::string marks;
    Json params = Json::array();
    for (auto& [name, value] : kept.items()) {
        columns += (columns.empty() ? "" : ", ") + name;  // names come from kProjectFields only
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(value);
    }
    connection.execute("INSERT INTO projects (" + columns + ") VALUES (" + marks + ")", params);
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

Json get_projects(Database& db, std::optional<int64_t> cost_center_id, const std::optional<std::string>& status) {
    std::string sql =
        "SELECT p.*, cc.code AS cost_center_code, cc.name AS cost_center_name, c.name AS customer_name "
        "FROM projects p LEFT JOIN cost_centers cc ON cc.id = p.cost_center_id "
        "LEFT JOIN customers c ON c.id = p.customer_id WHERE 1 = 1";
    Json params = Json::array();
    if (cost_center_id) {
        sql += " AND p.cost_center_id = ?";
        params.push_back(*cost_center_id);
    }
    if (status && !status->empty()) {
        sql += " AND p.status = ?";
        params.push_back(*status);
    }
    return db.get_connection().query(sql + " ORDER BY p.code", params);
}

bool update_project(Database& db, int64_t project_id, const Json& fields) {
    Json kept = accepted_fields(fields);
    if (kept.empty()) return false;
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    require_free_code(connection, kept, project_id);
    std::string assignments;
    Json params = Json::array();
    for (auto& [name, value] : kept.items()) {
        assignments += (assignments.empty() ? "" : ", ") + name + " = ?";
        params.push_back(value);
    }
    params.push_back(project_id);
    bool changed = connection.execute("UPDATE projects SET " + assignments + " WHERE id = ?", params) > 0;
    transaction.commit();
    return changed;
}

Json get_project_profitability_report(Database& db, const std::optional<std::string>& start_date,
                                      const std::optional<std::string>& end_date,
                                      const std::optional<std::string>& status, std::optional<int64_t> customer_id) {
    Connection& connection = db.get_connection();
    std::string list = "SELECT p.*, c.name AS customer_name FROM projects p LEFT JOIN customers c ON c.id = p.customer_id "
                       "WHERE 1 = 1";
    Json list_params = Json::array();
    if (status && !status->empty()) {
        list += " AND p.status = ?";
        list_params.push_back(*status);
    }
    if (customer_id) {
        list += " AND p.customer_id = ?";
        list_params.push_back(*customer_id);
    }
    Json rows = Json::array();
    for (const Json& project : connection.query(list + " ORDER BY p.code", list_params)) {
        int64_t id = project["id"].get<int64_t>();
        std::string invoices = "SELECT i.* FROM invoices i WHERE i.project_id = ?";
        Json params = Json::array({id});
        add_bounds(invoices, params, "i.created_at", start_date, end_date);
        std::string rate = commerce::rate_sql("i");
        Json sales = *connection.query_one(
            "SELECT COUNT(*) AS n, COALESCE(SUM(i.total * " + rate + "), 0) AS sales, COALESCE(SUM(i.paid_amount * " +
                rate + "), 0) AS paid FROM (" + invoices + ") i",
            params);
        double cogs = sum_of(connection,
                             "SELECT COALESCE(SUM(COALESCE(ii.cost_price, 0) * ii.quantity), 0) FROM invoice_items ii "
                             "WHERE ii.invoice_id IN (SELECT id FROM (" + invoices + "))",
                             params);
        std::string purchases = "SELECT COALESCE(SUM(p.total * " + commerce::rate_sql("p") + "), 0) FROM purchases p WHERE p.project_id = ?";
        Json purchase_params = Json::array({id});
        add_bounds(purchases, purchase_params, "p.created_at", start_date, end_date);
        std::string expenses = "SELECT COALESCE(SUM(x.amount * " + commerce::rate_sql("x") + "), 0) FROM expenses x WHERE x.project_id = ?";
        Json expense_params = Json::array({id});
        add_bounds(expenses, expense_params, "x.expense_date", start_date, end_date);

        double sales_total = round_money(sales["sales"].get<double>());
        double cogs_total = round_money(cogs);
        double purchase_total = round_money(sum_of(connection, purchases, purchase_params));
        double expense_total = round_money(sum_of(connection, expenses, expense_params));
        double gross = round_money(sales_total - cogs_total);
        double net = round_money(sales_total - cogs_total - expense_total);
        rows.push_back({{"id", id},
                        {"code", project["code"]},
                        {"name", project["name"]},
                        {"site_code", project["site_code"]},
                        {"city", project["city"]},
                        {"region", project["region"]},
                        {"status", project["status"]},
                        {"budget", project["budget"]},
                        {"customer_name", project["customer_name"]},
                        {"invoice_count", sales["n"]},
                        {"sales_total", sales_total},
                        {"paid_total", round_money(sales["paid"].get<double>())},
                        {"cogs_total", cogs_total},
                        {"purchase_total", purchase_total},
                        {"expense_total", expense_total},
                        {"customer_due", party_due(connection, "customer_transactions",
                                                   "'sale', 'due', 'debit', 'debt', 'opening_balance'", id)},
                        {"supplier_due", party_due(connection, "supplier_transactions",
                                                   "'purchase', 'due', 'debit', 'opening_balance'", id)},
                        {"gross_profit", gross},
                        {"net_profit", net},
                        {"margin_pct", percent_of(net, sales_total)},
                        {"procurement_coverage_pct", percent_of(purchase_total, sales_total)}});
    }
    return rows;
}

}  // namespace orvessa
