// Bank reconciliation sessions. The system balance is the account's whole journal net; statement lines are
// matched to journal lines one to one, and the difference left when finalising is posted against suspense.
#include "store/banking/bank_reconciliation.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "store/controls/audit_snapshot.hpp"
#include "store/accounting/journal.hpp"
#include "store/core/row_values.hpp"
#include "store/approvals/manager_approvals.hpp"
#include "store/accounting/suspense_account.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

UserError session_not_found() {
    return UserError("reconciliation_session_not_found", "جلسة التسوية غير موجودة", "Reconciliation session not found");
}

std::optional<Json> find_session(Connection& connection, int64_t session_id) {
    return connection.query_one("SELECT * FROM bank_reconciliation_sessions WHERE id = ?", Json::array({session_id}));
}

double account_net(Connection& connection, int64_t account_id) {
    auto net = connection.scalar(
        "SELECT TOTAL(debit) - TOTAL(credit) FROM journal_entry_lines WHERE account_id = ?", Json::array({account_id}));
    return round_money(net ? json_number(*net) : 0);
}

// Days since the epoch of a text starting with YYYY-MM-DD, or nothing when it does not read as a date.
std::optional<int> day_number(const std::string& text) {
    if (text.size() < 10 || !is_calendar_date(std::string_view(text).substr(0, 10))) return std::nullopt;
    int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(5, 2)), d = std::stoi(text.substr(8, 2));
    std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    return static_cast<int>(std::chrono::sys_days(date).time_since_epoch().count());
}

int day_gap(const std::string& a, const std::string& b) {
    std::optional<int> x = day_number(a), y = day_number(b);
    return x && y ? std::abs(*x - *y) : 999;
}

std::set<std::string> tokens(std::string text) {
    text = ascii_lower(text);
    for (char& c : text)
        if (std::string_view(",.-_/\\():;").find(c) != std::string_view::npos) c = ' ';
    std::set<std::string> out;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        if (word.size() >= 3) out.insert(word);
    return out;
}

int shared_tokens(const std::set<std::string>& a, const std::set<std::string>& b) {
    int shared = 0;
    for (const std::string& token : a) shared += b.count(token) ? 1 : 0;
    return shared;
}

Json recalculate(Connection& connection, int64_t session_id) {
    std::optional<Json> session = find_session(connection, session_id);
    if (!session) throw session_not_found();
    auto lines = connection.scalar("SELECT TOTAL(amount) FROM bank_reconciliation_lines WHERE session_id = ?",
                                   Json::array({session_id}));
    double closing = round_money(json_number((*session)["opening_balance"]) + (lines ? json_number(*lines) : 0));
    double difference = round_money(closing - json_number((*session)["system_balance"]));
    connection.execute(
        "UPDATE bank_reconciliation_sessions SET statement_closing_balance = ?, difference = ? WHERE id = ?",
        Json::array({closing, difference, session_id}));
    return *find_session(connection, session_id);
}

void match(Connection& connection, int64_t line_id, int64_t journal_line_id) {
    if (!connection.scalar("SELECT 1 FROM bank_reconciliation_lines WHERE id = ?", Json::array({line_id})))
        throw UserError("reconciliation_line_not_found", "سطر كشف الحساب غير موجود", "Reconciliation line not found");
    if (connection.scalar("SELECT 1 FROM bank_reconciliation_lines WHERE matched_journal_line_id = ? AND "
                          "is_cleared = 1 AND id <> ?",
                          Json::array({journal_line_id, line_id})))
        throw UserError("journal_line_already_matched", "سطر القيد مطابق مع سطر آخر من كشف الحساب",
                        "Journal line already matched with another statement line");
    connection.execute(
        "UPDATE bank_reconciliation_lines SET line_type = 'matched', is_cleared = 1, matched_journal_line_id = ? "
        "WHERE id = ?",
        Json::array({journal_line_id, line_id}));
}

const char* const kCandidateSelect =
    "SELECT l.id AS journal_line_id, e.entry_date, e.entry_number, "
    "COALESCE(NULLIF(l.description, ''), e.description) AS description, l.debit, l.credit, "
    "ROUND(l.debit - l.credit, 2) AS net_amount FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id "
    "WHERE l.account_id = ? AND NOT EXISTS (SELECT 1 FROM bank_reconciliation_lines r "
    "WHERE r.matched_journal_line_id = l.id AND r.is_cleared = 1)";

}  // namespace

int64_t start_bank_reconciliation(Database& db, int64_t account_id, const std::string& statement_date,
                                  double opening_balance, double statement_closing_balance,
                                  std::optional<int64_t> created_by, const std::optional<std::string>& notes) {
    require_finite_number(opening_balance);
    require_finite_number(statement_closing_balance);
    Connection& connection = db.get_connection();
    if (!connection.scalar("SELECT 1 FROM accounts WHERE id = ?", Json::array({account_id})))
        throw UserError("account_not_found", "الحساب غير موجود", "Account not found");
    WriteTransaction transaction(connection);
    double system = account_net(connection, account_id);
    connection.execute(
        "INSERT INTO bank_reconciliation_sessions (account_id, statement_date, opening_balance, "
        "statement_closing_balance, system_balance, difference, status, notes, created_by, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, 'reviewed', ?, ?, ?)",
        Json::array({account_id, statement_date.empty() ? today() : statement_date, round_money(opening_balance),
                     round_money(statement_closing_balance), system,
                     round_money(statement_closing_balance - system), opt_json(notes), opt_json(created_by),
                     utc_timestamp()}));
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

Json get_bank_reconciliation_sessions(Database& db, std::optional<int64_t> account_id, int64_t limit) {
    std::string sql =
        "SELECT s.*, a.code AS account_code, a.name AS account_name FROM bank_reconciliation_sessions s "
        "LEFT JOIN accounts a ON a.id = s.account_id";
    Json params = Json::array();
    if (account_id) sql += " WHERE s.account_id = ?", params.push_back(*account_id);
    sql += " ORDER BY s.id DESC LIMIT ?";
    params.push_back(std::max<int64_t>(1, limit));
    return db.get_connection().query(sql, params);
}

Json get_bank_reconciliation_lines(Database& db, int64_t session_id) {
    return db.get_connection().query(
        "SELECT * FROM bank_reconciliation_lines WHERE session_id = ? ORDER BY tx_date, id", Json::array({session_id}));
}

int64_t add_bank_reconciliation_line(Database& db, int64_t session_id, const std::string& date,
                                     const std::string& description, double amount) {
    require_finite_number(amount);
    amount = round_money(amount);
    if (std::fabs(amount) < 0.0001)
        throw UserError("reconciliation_line_zero", "مبلغ سطر الكشف يجب ألا يكون صفراً",
                        "Reconciliation line amount must be non-zero");
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    if (!find_session(connection, session_id)) throw session_not_found();
    std::string text = trim_text(description);
    connection.execute(
        "INSERT INTO bank_reconciliation_lines (session_id, tx_date, description, amount, line_type, is_cleared) "
        "VALUES (?, ?, ?, ?, 'statement_only', 0)",
        Json::array({session_id, date.empty() ? today() : date, text.empty() ? "Statement line" : text, amount}));
    int64_t id = connection.last_insert_rowid();
    recalculate(connection, session_id);
    transaction.commit();
    return id;
}

Json get_bank_reconciliation_candidate_entries(Database& db, int64_t account_id,
                                               const std::optional<std::string>& start_date,
                                               const std::optional<std::string>& end_date, int64_t limit) {
    std::string sql = kCandidateSelect;
    Json params = Json::array({account_id});
    if (start_date && !start_date->empty()) sql += " AND e.entry_date >= ?", params.push_back(*start_date);
    if (end_date && !end_date->empty()) sql += " AND e.entry_date <= ?", params.push_back(*end_date);
    sql += " ORDER BY e.entry_date, l.id LIMIT ?";
    params.push_back(std::max<int64_t>(1, limit));
    return db.get_connection().query(sql, params);
}

bool match_bank_reconciliation_line(Database& db, int64_t line_id, int64_t journal_line_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    match(connection, line_id, journal_line_id);
    transaction.commit();
    return true;
}

bool unmatch_bank_reconciliation_line(Database& db, int64_t line_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    int64_t changed = connection.execute(
        "UPDATE bank_reconciliation_lines SET line_type = 'statement_only', is_cleared = 0, "
        "matched_journal_line_id = NULL WHERE id = ?",
        Json::array({line_id}));
    transaction.commit();
    return changed > 0;
}

Json auto_match_bank_reconciliation_lines(Database& db, int64_t session_id, int max_date_gap_days) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    std::optional<Json> session = find_session(connection, session_id);
    if (!session) throw session_not_found();
    std::optional<int64_t> account = json_id((*session)["account_id"]);
    if (!account)
        throw UserError("reconciliation_account_missing", "لا يوجد حساب مرتبط بجلسة التسوية",
                        "Linked account is missing for reconciliation session");
    // The ledger as it stood on the statement's date: entries up to that day.
    Json candidates = connection.query(std::string(kCandidateSelect) + " AND e.entry_date <= ? ORDER BY e.entry_date, "
                                       "l.id LIMIT 500",
                                       Json::array({*account, json_text((*session)["statement_date"])}));
    Json open = connection.query(
        "SELECT id, tx_date, description, amount FROM bank_reconciliation_lines WHERE session_id = ? AND "
        "COALESCE(is_cleared, 0) = 0 ORDER BY tx_date, id",
        Json::array({session_id}));
    std::vector<bool> used(candidates.size(), false);
    int64_t matched = 0;
    for (const Json& line : open) {
        double amount = json_number(line["amount"]);
        std::string date = json_text(line["tx_date"]);
        std::set<std::string> words = tokens(json_text(line["description"]));
        std::optional<size_t> best;
        int best_gap = 0, best_shared = 0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const Json& candidate = candidates[i];
            if (used[i] || std::fabs(json_number(candidate["net_amount"]) - amount) > 0.009) continue;
            int gap = day_gap(date, json_text(candidate["entry_date"]));
            if (gap != 999 && gap > max_date_gap_days) continue;
            int shared = shared_tokens(words, tokens(json_text(candidate["description"])));
            // Candidates come in entry date and line id order, so the first of equals has the lowest line id.
            bool better = !best || gap < best_gap || (gap == best_gap && shared > best_shared) ||
                          (gap == best_gap && shared == best_shared &&
                           candidate["journal_line_id"].get<int64_t>() < candidates[*best]["journal_line_id"].get<int64_t>());
            if (better) best = i, best_gap = gap, best_shared = shared;
        }
        if (!best) continue;
        match(connection, line["id"].get<int64_t>(), candidates[*best]["journal_line_id"].get<int64_t>());
        used[*best] = true;
        ++matched;
    }
    Json updated = recalculate(connection, session_id);
    transaction.commit();
    return {{"session_id", session_id},
            {"examined_lines", open.size()},
            {"matched_lines", matched},
            {"open_lines", static_cast<int64_t>(open.size()) - matched},
            {"difference", updated["difference"]}};
}

Json recalculate_bank_reconciliation_session(Database& db, int64_t session_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    Json session = recalculate(connection, session_id);
    transaction.commit();
    return session;
}

Json finalize_bank_reconciliation(Database& db, int64_t session_id, std::optional<int64_t> user_id,
                                  const std::optional<std::string>& approval_token) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection, Durability::Full);
    enforce_manager_approval(db, "bank_reconciliation_post", approval_token, true);
    std::optional<Json> session = find_session(connection, session_id);
    if (!session) throw session_not_found();
    if (json_text((*session)["status"]) == "posted") {
        transaction.commit();  // the approval was spent on this call
        return {{"posted", false}, {"message", "Already posted"}};
    }
    double difference = round_money(json_number((*session)["difference"]));
    std::optional<int64_t> entry_id;
    if (std::fabs(difference) > 0.009) {
        std::optional<int64_t> suspense = suspense_account_id(db);
        if (!suspense)
            throw UserError("suspense_account_missing", "لا يوجد حساب تسويات/ملكية لقيد التسوية البنكية",
                            "Suspense/equity account not found for reconciliation posting");
        double amount = std::fabs(difference);
        std::optional<int64_t> reconciled = json_id((*session)["account_id"]);
        bool statement_above = difference > 0;
        JournalEntryRequest request;
        request.entry_date = today();
        request.description = "Bank reconciliation session #" + std::to_string(session_id);
        request.lines = {JournalLine{reconciled, statement_above ? amount : 0, statement_above ? 0 : amount,
                                     "Bank reconciliation adjustment"},
                         JournalLine{suspense, statement_above ? 0 : amount, statement_above ? amount : 0,
                                     "Offset reconciliation adjustment"}};
        request.user_id = user_id;
        request.branch_id = 1;
        request.reference_type = "bank_reconciliation";
        request.reference_id = session_id;
        request.skip_fiscal_validation = true;
        entry_id = create_journal_entry(db, request).id;
        rebuild_accounts_current_balance(db);
    }
    connection.execute(
        "UPDATE bank_reconciliation_sessions SET status = 'posted', posted_entry_id = ?, posted_at = ? WHERE id = ?",
        Json::array({opt_json(entry_id), local_timestamp(), session_id}));
    transaction.commit();
    db.invalidate_reporting_caches();
    return {{"posted", true}, {"entry_id", opt_json(entry_id)}, {"difference", difference}};
}

}  // namespace orvessa
