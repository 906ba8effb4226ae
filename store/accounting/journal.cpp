// The journal engine: normalises, validates, numbers and writes entries and moves running balances.
#include "store/accounting/journal.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "store/access/audit.hpp"
#include "store/fiscal/fiscal_years.hpp"
#include "store/core/row_values.hpp"
#include "store/core/number_text.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

bool near_zero(double value) { return std::fabs(value) <= kMoneyTolerance; }

// Step 3 of posting: negative amounts move to the other side, empty lines go, amounts keep 4 decimals.
std::vector<JournalLine> normalise_lines(const std::vector<JournalLine>& lines) {
    std::vector<JournalLine> kept;
    kept.reserve(lines.size());
    for (const JournalLine& line : lines) {
        if (!line.account_id) continue;
        double debit = line.debit;
        double credit = line.credit;
        if (debit < 0 && credit < 0) throw UserError("negative_amount", "لا يمكن أن يكون طرفا القيد سالبين معاً في نفس السطر", "A journal line cannot have both sides negative");
        if (debit < 0) {
            credit += std::fabs(debit);
            debit = 0;
        } else if (credit < 0) {
            debit += std::fabs(credit);
            credit = 0;
        }
        if (near_zero(debit) && near_zero(credit)) continue;
        JournalLine normal = line;
        normal.debit = round_cost(debit);
        normal.credit = round_cost(credit);
        kept.push_back(std::move(normal));
    }
    return kept;
}

std::string day_prefix() {
    std::string day = today();
    return "JE-" + day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2) + "-";
}

std::string date_filter(const char* column, const std::optional<std::string>& start,
                        const std::optional<std::string>& end, Json& params) {
    std::string sql;
    if (start && !start->empty()) {
        sql += std::string(" AND substr(") + column + ", 1, 10) >= ?";
        params.push_back(start->substr(0, 10));
    }
    if (end && !end->empty()) {
        sql += std::string(" AND substr(") + column + ", 1, 10) <= ?";
        params.push_back(end->substr(0, 10));
    }
    return sql;
}

}  // namespace

std::string generate_entry_number(Database& db) {
    Connection& connection = db.get_connection();
    std::string prefix = day_prefix();
    std::string after = prefix.substr(0, prefix.size() - 1) + ".";  // '.' follows '-': the end of the prefix range
    Statement count = connection.cached(
        "SELECT COUNT(*) FROM journal_entries WHERE entry_number >= ? AND entry_number < ?");
    count.bind_text(1, prefix).bind_text(2, after);
    count.step();
    int64_t sequence = count.get_int(0) + 1;
    count.reset();
    Statement taken = connection.cached("SELECT 1 FROM journal_entries WHERE entry_number = ?");
    for (;; ++sequence) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(sequence));
        std::string number = prefix + digits;
        taken.bind_text(1, number);
        bool used = taken.step();
        taken.reset();
        if (!used) return number;  // a gap left by a restore must not make the insert fail
    }
}

std::vector<JournalLine> balance_journal_lines(std::vector<JournalLine> lines, std::optional<int64_t> fallback_account_id,
                                               const std::string& description) {
    if (lines.empty() || !fallback_account_id) return lines;
    double debits = 0;
    double credits = 0;
    for (const JournalLine& line : lines) {
        debits += line.debit;
        credits += line.credit;
    }
    double diff = round_cost(round_cost(debits) - round_cost(credits));
    if (std::fabs(diff) <= kMoneyTolerance) return lines;
    JournalLine closing;
    closing.account_id = fallback_account_id;
    closing.description = description;
    if (diff > 0) {
        closing.credit = diff;
    } else {
        closing.debit = -diff;
    }
    lines.push_back(std::move(closing));
    return lines;
}

PostedEntry create_journal_entry(Database& db, const JournalEntryRequest& request) {
    if (!is_calendar_date_time(request.entry_date))
        throw UserError("invalid_date", "تاريخ القيد غير صالح: \"" + request.entry_date + "\" (الصيغة YYYY-MM-DD)",
                        "The entry date is not a valid date (YYYY-MM-DD): \"" + request.entry_date + "\"");
    if (!request.skip_fiscal_validation) require_postable_date(db, request.entry_date);
    std::vector<JournalLine> lines = normalise_lines(request.lines);
    if (lines.empty()) throw UserError("empty_entry", "لا يمكن إنشاء قيد بدون بنود صالحة", "A journal entry needs at least one valid line");
    double total_debit = 0;
    double total_credit = 0;
    for (const JournalLine& line : lines) {
        total_debit += line.debit;
        total_credit += line.credit;
    }
    total_debit = round_cost(total_debit);
    total_credit = round_cost(total_credit);
    if (!money_equal(total_debit, total_credit))
        throw UserError("unbalanced_entry", "قيد غير متوازن: المدين (" + amount_text(total_debit) + ") لا يساوي الدائن (" +
                        amount_text(total_credit) + ")");

    Connection& connection = db.get_connection();
    PostedEntry posted;
    {
        WriteTransaction transaction(connection, Durability::Full);
        // Drawn under the write lock: a second workstation waits here and then counts this entry too.
        posted.number = generate_entry_number(db);
        Statement entry = connection.cached(
            "INSERT INTO journal_entries (entry_number, entry_date, description, reference_type, reference_id, "
            "user_id, branch_id, status, total_debit, total_credit, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 'posted', ?, ?, ?)");
        entry.bind_text(1, posted.number).bind_text(2, request.entry_date).bind_text(3, request.description);
        entry.bind(4, opt_json(request.reference_type)).bind(5, opt_json(request.reference_id));
        entry.bind(6, opt_json(request.user_id)).bind(7, opt_json(request.branch_id));
        entry.bind_double(8, total_debit).bind_double(9, total_credit).bind_text(10, utc_timestamp());
        entry.run();
        posted.id = connection.last_insert_rowid();

        Statement insert_line = connection.cached(
            "INSERT INTO journal_entry_lines (entry_id, account_id, debit, credit, description, account_branch_id, "
            "cost_center_id, project_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        Statement move_balance =
            connection.cached("UPDATE accounts SET current_balance = COALESCE(current_balance, 0) + ? WHERE id = ?");
        for (const JournalLine& line : lines) {
            insert_line.bind_int(1, posted.id).bind_int(2, *line.account_id);
            insert_line.bind_double(3, line.debit).bind_double(4, line.credit).bind_text(5, line.description);
            insert_line.bind(6, opt_json(line.account_branch_id)).bind(7, opt_json(line.cost_center_id));
            insert_line.bind(8, opt_json(line.project_id));
            insert_line.run();
            move_balance.bind_double(1, line.debit - line.credit).bind_int(2, *line.account_id);
            move_balance.run();
        }
        transaction.commit();
    }
    db.invalidate_reporting_caches();

    if (request.user_id) {
        Json values = {{"number", posted.number}, {"total", total_debit}, {"date", request.entry_date}};
        log_audit(db, request.user_id, "CREATE", "journal_entries", posted.id, nullptr, values,
                  "إنشاء قيد يدوي " + posted.number + ": " + request.description);
    }
    return posted;
}

Json get_all_journal_entries(Database& db, const std::optional<std::string>& start_date,
                             const std::optional<std::string>& end_date) {
    Json params = Json::array();
    std::string sql = "SELECT * FROM journal_entries WHERE 1 = 1" + date_filter("entry_date", start_date, end_date, params) +
                      " ORDER BY entry_date DESC, id DESC";
    return db.get_connection().query(sql, params);
}

Json get_journal_entry_lines(Database& db, int64_t entry_id) {
    return db.get_connection().query(
        "SELECT l.*, a.code AS account_code, a.name AS account_name FROM journal_entry_lines l "
        "LEFT JOIN accounts a ON a.id = l.account_id WHERE l.entry_id = ?",
        Json::array({entry_id}));
}

Json get_comprehensive_journal_report(Database& db, const std::string& start_date, const std::string& end_date) {
    Json params = Json::array();
    std::string sql =
        "SELECT e.entry_number, e.entry_date, e.description AS entry_desc, a.code AS account_code, "
        "a.name AS account_name, l.debit, l.credit, l.description AS line_desc "
        "FROM journal_entries e JOIN journal_entry_lines l ON l.entry_id = e.id "
        "LEFT JOIN accounts a ON a.id = l.account_id WHERE 1 = 1" +
        date_filter("e.entry_date", start_date, end_date, params) + " ORDER BY e.entry_date, e.id, l.id";
    return db.get_connection().query(sql, params);
}

std::vector<JournalLine> journal_lines_from_json(const Json& lines) {
    std::vector<JournalLine> out;
    if (!lines.is_array()) return out;
    for (const Json& record : lines) {
        JournalLine line;
        line.account_id = json_id(column_value(record, "account_id"));
        line.debit = json_number(column_value(record, "debit"));
        line.credit = json_number(column_value(record, "credit"));
        line.description = json_text(column_value(record, "description"));
        line.account_branch_id = json_id(column_value(record, "account_branch_id"));
        line.cost_center_id = json_id(column_value(record, "cost_center_id"));
        line.project_id = json_id(column_value(record, "project_id"));
        out.push_back(std::move(line));
    }
    return out;
}

Json journal_lines_to_json(const std::vector<JournalLine>& lines) {
    Json out = Json::array();
    for (const JournalLine& line : lines) {
        Json record = {{"account_id", opt_json(line.account_id)},
                       {"debit", line.debit},
                       {"credit", line.credit},
                       {"description", line.description}};
        if (line.account_branch_id) record["account_branch_id"] = *line.account_branch_id;
        if (line.cost_center_id) record["cost_center_id"] = *line.cost_center_id;
        if (line.project_id) record["project_id"] = *line.project_id;
        out.push_back(std::move(record));
    }
    return out;
}

}  // namespace orvessa
