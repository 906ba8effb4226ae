// Statements: the opening from everything before the period, then each line of the period with its running balance.
#include "store/parties/party_statements.hpp"

#include <nlohmann/json.hpp>

#include "store/accounting/accounts.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/parties/party_kinds.hpp"
#include "store/parties/party_ledger_internal.hpp"
#include "store/parties/party_records.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

using namespace commerce;

namespace {

// Builds statements for customers, suppliers and ledger accounts. Each one loads its subject or
// throws not_found, sums what came before the start date into an opening balance, then feeds the
// period's lines in order to Running, which keeps the balance and totals and finally packs the
// result. Because all go through Running, the statements share one shape. A missing date and an
// empty one both mean no bound, and without a start date no earlier lines are added to the
// opening.
bool has_date(const std::optional<std::string>& date) { return date && !date->empty(); }

Json dash_when_empty(const Json& value) { return is_blank(value) ? Json("-") : value; }

// One ledger line in base currency, signed by the direction rule.
double signed_base(const PartyKind& kind, const Json& row) {
    // Rounded line by line, so the total agrees with the rows as shown: two lines worth 0.004 each
    // count as 0.00 together, not 0.01.
    double base = round_money(row_number(row, "amount") * effective_rate(row_number(row, "exchange_rate")), 2);
    // The row must contain this key, since operator[] on a const Json does not add a missing one.
    // A type that is not text counts as lowering the balance.
    const Json& type = row["transaction_type"];
    return type.is_string() && raises_balance(kind, type.get_ref<const std::string&>()) ? base : -base;
}

// Rows and totals after the opening, the same for parties and ledger accounts.
struct Running {
    double balance;
    double debit = 0;
    double credit = 0;
    Json rows = Json::array();

    explicit Running(double opening) : balance(round_money(opening, 2)) {}
    // Debit raises the balance and credit lowers it: from an opening of 50, a debit of 30 gives
    // 80, then a credit of 100 gives -20. Callers must add lines in date order, as each row stores
    // the balance reached so far.
    void add(Json row, double line_debit, double line_credit, Json currency_code) {
        // Rounding at every step keeps binary fractions from building up over a long statement.
        balance = round_money(balance + line_debit - line_credit, 2);
        debit += line_debit;
        credit += line_credit;
        row["debit"] = line_debit;
        row["credit"] = line_credit;
        row["running_balance"] = balance;
        row["currency_code"] = std::move(currency_code);
        rows.push_back(std::move(row));
    }
    // The opening is not kept by the struct, so it must be the value given to the constructor;
    // otherwise opening plus debits minus credits would not equal the closing balance. The balance
    // needs no rounding here, as the constructor and add have already done it.
    Json statement(const char* party_type, const Json& party, double opening) const {
        return {{"party_type", party_type},
                {"party", party},
                {"opening_balance", round_money(opening, 2)},
                {"total_debit", round_money(debit, 2)},
                {"total_credit", round_money(credit, 2)},
                {"closing_balance", balance},
                {"rows", rows}};
    }
};

Json party_statement(Database& db, const PartyKind& kind, int64_t party_id,
                     const std::optional<std::string>& start_date, const std::optional<std::string>& end_date) {
    // These reads include deactivated parties, so their statements remain available.
    Json party = &kind == &customer_kind() ? get_customer_by_id(db, party_id) : get_supplier_by_id(db, party_id);
    if (party.is_null()) throw UserError("not_found", kind.not_found);

    double opening = 0;
    if (has_date(start_date)) {
        // The comparison is on text, with midnight added to the start date: a line stamped
        // "2024-04-30 23:59:59" goes into the opening for 2024-05-01, while one at "2024-05-01
        // 00:00:00" does not. This needs dates written as YYYY-MM-DD.
        Json earlier = db.get_connection().query(
            std::string("SELECT transaction_type, amount, exchange_rate FROM ") + kind.ledger + " WHERE " +
                kind.id_column + " = ? AND created_at < ? ORDER BY created_at, id",
            Json::array({party_id, *start_date + " 00:00:00"}));
        for (const Json& row : earlier) opening += signed_base(kind, row);
    }

    Running running(opening);
    for (const Json& line : party_activity(db, kind, party_id, start_date, end_date)) {
        double amount = signed_base(kind, line);
        std::string created = as_text(line["created_at"]);
        // Falls back from the notes to the transaction type, then to a dash, so the column is
        // never blank.
        Json description = !is_blank(line["notes"])              ? line["notes"]
                           : !is_blank(line["transaction_type"]) ? line["transaction_type"]
                                                                 : Json("-");
        Json row = {{"date", created.substr(0, 10)},
                    {"reference_type", dash_when_empty(line["reference_type"])},
                    {"reference_id", dash_when_empty(line["reference_id"])},
                    {"description", description}};
        // The sign picks the column: -25 becomes a credit of 25, and a zero line shows 0 in both.
        // The currency code is the line's own, although the figures are already in base currency.
        running.add(std::move(row), amount > 0 ? amount : 0.0, amount < 0 ? -amount : 0.0,
                    is_blank(line["currency_code"]) ? Json("ILS") : line["currency_code"]);
    }
    return running.statement(kind.party_type, party, opening);
}

}  // namespace

Json get_customer_statement_report(Database& db, int64_t customer_id, const std::optional<std::string>& start_date,
                                   const std::optional<std::string>& end_date) {
    return party_statement(db, customer_kind(), customer_id, start_date, end_date);
}

Json get_supplier_statement_report(Database& db, int64_t supplier_id, const std::optional<std::string>& start_date,
                                   const std::optional<std::string>& end_date) {
    return party_statement(db, supplier_kind(), supplier_id, start_date, end_date);
}

Json get_account_statement_report(Database& db, int64_t account_id, const std::optional<std::string>& start_date,
                                  const std::optional<std::string>& end_date) {
    std::optional<Json> account = get_account_by_id(db, account_id);
    if (!account) throw UserError("not_found", "الحساب غير موجود", "The account does not exist");
    Connection& connection = db.get_connection();

    // Unlike a party, whose opening starts from 0, an account starts from its stored opening
    // balance. With 100 stored and earlier debits of 40 and credits of 15, the statement opens at
    // 125.
    double opening = row_number(*account, "opening_balance");
    if (has_date(start_date)) {
        // The strict "<" pairs with the ">=" of the period query, so an entry dated on the start
        // day is counted once, as a row and not in the opening.
        opening += json_number(connection
                                   .scalar("SELECT COALESCE(SUM(COALESCE(l.debit, 0) - COALESCE(l.credit, 0)), 0) "
                                           "FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id "
                                           "WHERE l.account_id = ? AND e.entry_date < ?",
                                           Json::array({account_id, *start_date}))
                                   .value_or(Json(0)));
    }

    // The account's general-ledger rows: by entry date, then entry, then line, with inclusive text bounds.
    std::string sql =
        "SELECT e.entry_number, e.entry_date, e.description AS entry_desc, l.debit, l.credit, "
        "l.description AS line_desc FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id "
        "WHERE l.account_id = ?";
    // The placeholders are positional, so each value must be pushed in the order its condition is
    // appended to the SQL.
    Json params = Json::array({account_id});
    if (has_date(start_date)) {
        sql += " AND e.entry_date >= ?";
        params.push_back(*start_date);
    }
    if (has_date(end_date)) {
        sql += " AND e.entry_date <= ?";
        params.push_back(*end_date);
    }
    sql += " ORDER BY e.entry_date, e.id, l.id";

    Running running(opening);
    for (const Json& line : connection.query(sql, params)) {
        // The reference shown is the entry's number, not its row id, and a line without its own
        // description borrows that of its entry.
        Json row = {{"date", line["entry_date"]},
                    {"reference_type", "journal_entry"},
                    {"reference_id", line["entry_number"]},
                    {"description", is_blank(line["line_desc"]) ? line["entry_desc"] : line["line_desc"]}};
        running.add(std::move(row), round_money(row_number(line, "debit"), 2),
                    round_money(row_number(line, "credit"), 2), "ILS");
    }
    return running.statement("account", *account, opening);
}

}  // namespace orvessa
