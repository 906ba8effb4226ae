// Cost centres and the summary of the journal lines tagged with them.
#include "store/dimensions/cost_centers.hpp"

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


int64_t add_cost_center(Database& db, const std::string& code, const std::string& name, std::optional<int64_t> parent_id,
                        const std::optional<std::string>& notes, bool is_active) {
    std::string trimmed_code = trim_text(code);
    std::string trimmed_name = trim_text(name);
    if (trimmed_code.empty() || trimmed_name.empty())
        throw UserError("code_required", "يرجى إدخال الرمز والاسم", "Please enter the code and the name");
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    if (connection.query_one("SELECT 1 FROM cost_centers WHERE code = ?", Json::array({trimmed_code})))
        throw UserError("code_taken", "الرمز مستخدم من قبل", "The code is already used");
    if (parent_id && !connection.query_one("SELECT 1 FROM cost_centers WHERE id = ?", Json::array({*parent_id})))
        throw UserError("parent_not_found", "مركز التكلفة الأب غير موجود", "The parent cost centre does not exist");
    connection.execute("INSERT INTO cost_centers (code, name, parent_id, is_active, notes) VALUES (?, ?, ?, ?, ?)",
                       Json::array({trimmed_code, trimmed_name, opt_json(parent_id), is_active ? 1 : 0, opt_json(notes)}));
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

Json get_cost_centers(Database& db, bool include_inactive) {
    std::string sql = "SELECT * FROM cost_centers";
    if (!include_inactive) sql += " WHERE COALESCE(is_active, 1) = 1";
    return db.get_connection().query(sql + " ORDER BY code", Json::array());
}

Json get_cost_center_summary(Database& db, const std::optional<std::string>& start_date,
                             const std::optional<std::string>& end_date) {
    bool bounded = (start_date && !start_date->empty()) || (end_date && !end_date->empty());
    std::string range;
    Json params = Json::array();
    if (start_date && !start_date->empty()) {
        range += " AND substr(e.entry_date, 1, 10) >= ?";
        params.push_back(start_date->substr(0, 10));
    }
    if (end_date && !end_date->empty()) {
        range += " AND substr(e.entry_date, 1, 10) <= ?";
        params.push_back(end_date->substr(0, 10));
    }
    // With a bound, only centres that moved in the range; without, every centre (zeros where none).
    std::string sql =
        "SELECT c.id, c.code, c.name, ROUND(COALESCE(SUM(t.debit), 0), 2) AS total_debit, "
        "ROUND(COALESCE(SUM(t.credit), 0), 2) AS total_credit, "
        "ROUND(COALESCE(SUM(t.debit), 0) - COALESCE(SUM(t.credit), 0), 2) AS net_amount "
        "FROM cost_centers c " + std::string(bounded ? "JOIN" : "LEFT JOIN") +
        " (SELECT l.cost_center_id, l.debit, l.credit FROM journal_entry_lines l "
        "JOIN journal_entries e ON e.id = l.entry_id WHERE l.cost_center_id IS NOT NULL" + range +
        ") t ON t.cost_center_id = c.id GROUP BY c.id ORDER BY c.code";
    return db.get_connection().query(sql, params);
}

}  // namespace orvessa
