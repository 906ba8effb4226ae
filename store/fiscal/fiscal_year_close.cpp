// Fiscal years by hand, and the year-end closing entry.
#include "store/fiscal/fiscal_year_close.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/accounts.hpp"
#include "store/accounting/journal.hpp"
#include "store/approvals/manager_approvals.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

namespace {

constexpr const char* kRetainedEarningsKey = "retained_earnings";

// The equity account that receives each year's result: the mapped one, else "32", created the first time.
int64_t retained_earnings_account(Database& db) {
    if (auto mapped = get_mapping_account_id(db, kRetainedEarningsKey)) return *mapped;
    std::optional<int64_t> id = get_account_id_by_code(db, "32");
    if (!id) id = add_account(db, {"32", "الأرباح المحتجزة", "equity", get_account_id_by_code(db, "3"), 0, std::nullopt});
    set_mapping_account(db, kRetainedEarningsKey, id);
    return *id;
}

// One line per revenue or expense account that moved in the year, bringing its balance for the year to zero.
std::vector<JournalLine> closing_lines(Connection& connection, const std::string& start, const std::string& end,
                                       double& net_profit) {
    Json nets = connection.query(
        "SELECT a.id, a.code, SUM(l.debit - l.credit) AS net FROM journal_entry_lines l "
        "JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id "
        "WHERE a.account_type IN ('revenue', 'expense') AND substr(e.entry_date, 1, 10) BETWEEN ? AND ? "
        "GROUP BY a.id ORDER BY a.code",
        Json::array({start, end}));
    std::vector<JournalLine> lines;
    net_profit = 0;
    for (const Json& row : nets) {
        double net = round_cost(row["net"].get<double>());
        if (std::fabs(net) <= kMoneyTolerance) continue;
        net_profit -= net;
        JournalLine line;
        line.account_id = row["id"].get<int64_t>();
        line.description = "إقفال حساب " + row["code"].get<std::string>();
        (net > 0 ? line.credit : line.debit) = std::fabs(net);
        lines.push_back(std::move(line));
    }
    net_profit = round_cost(net_profit);
    return lines;
}

}  // namespace

Json get_fiscal_years(Database& db) {
    return db.get_connection().query("SELECT * FROM fiscal_years ORDER BY start_date, id", Json::array());
}

int64_t add_fiscal_year(Database& db, const std::string& name, const std::string& start_date, const std::string& end_date) {
    std::string title = trim_text(name);
    if (title.empty()) throw UserError("name_required", "يرجى إدخال اسم السنة المالية", "Please enter the fiscal year's name");
    if (!is_calendar_date(start_date) || !is_calendar_date(end_date) || start_date > end_date)
        throw UserError("invalid_period", "تواريخ السنة المالية غير صالحة", "The fiscal year's dates are not valid");
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    if (connection.query_one("SELECT 1 FROM fiscal_years WHERE start_date <= ? AND end_date >= ?",
                             Json::array({end_date, start_date})))
        throw UserError("fiscal_year_overlap", "تتداخل هذه الفترة مع سنة مالية قائمة",
                        "These dates overlap an existing fiscal year");
    connection.execute("INSERT INTO fiscal_years (name, start_date, end_date, status, created_at) VALUES (?, ?, ?, 'open', ?)",
                       Json::array({title, start_date, end_date, utc_timestamp()}));
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

Json close_fiscal_year(Database& db, const FiscalYearClosing& request) {
    Connection& connection = db.get_connection();
    auto year = connection.query_one("SELECT * FROM fiscal_years WHERE id = ?", Json::array({request.fiscal_year_id}));
    if (!year) throw UserError("fiscal_year_not_found", "السنة المالية غير موجودة", "The fiscal year does not exist");
    if ((*year)["status"] != "open")
        throw UserError("fiscal_year_closed", "السنة المالية مغلقة بالفعل", "The fiscal year is already closed");
    enforce_manager_approval(db, "period_close", request.approval_token, true);
    std::string start = (*year)["start_date"].get<std::string>();
    std::string end = (*year)["end_date"].get<std::string>();

    WriteTransaction transaction(connection, Durability::Full);
    double net_profit = 0;
    std::vector<JournalLine> lines = closing_lines(connection, start, end, net_profit);
    Json entry_id = nullptr;
    Json entry_number = nullptr;
    if (!lines.empty()) {
        JournalEntryRequest entry;
        entry.entry_date = end;
        entry.description = "قيد إقفال " + (*year)["name"].get<std::string>();
        entry.lines = balance_journal_lines(std::move(lines), retained_earnings_account(db), "نتيجة السنة المالية");
        entry.user_id = request.user_id;
        entry.reference_type = "fiscal_year_close";
        entry.reference_id = request.fiscal_year_id;
        // The year is checked open above; a closed period at its end must not stop the closing entry.
        entry.skip_fiscal_validation = true;
        PostedEntry posted = create_journal_entry(db, entry);
        entry_id = posted.id;
        entry_number = posted.number;
    }
    connection.execute("UPDATE fiscal_years SET status = 'closed' WHERE id = ?", Json::array({request.fiscal_year_id}));
    transaction.commit();
    db.invalidate_reporting_caches();
    return {{"closed", true},
            {"fiscal_year_id", request.fiscal_year_id},
            {"journal_entry_id", entry_id},
            {"journal_entry_number", entry_number},
            {"net_profit", round_money(net_profit)}};
}

}  // namespace orvessa
