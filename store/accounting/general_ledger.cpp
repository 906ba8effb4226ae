// One account's ledger. Its lines are read in the order of the account's index (entry, then line) and sorted by
// date here only when an entry was dated earlier than one before it: entries are nearly always numbered in date
// order, and an ORDER BY on the entry's date would sort every line of the account on every call.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <numeric>

#include "store/accounting/journal_sums.hpp"
#include "store/accounting/statements.hpp"
#include "store/core/database.hpp"
#include "store/core/json_optional.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace {

struct LineOrder {
    std::string entry_date;
    int64_t entry_id = 0;
    int64_t line_id = 0;
    auto operator<=>(const LineOrder&) const = default;
};

// Filled in place: the object is a vector of pairs, so six reserved slots take one allocation where the
// initializer-list form grows it four times and builds every pair twice; a ledger runs to many thousand rows.
Json ledger_row(const Statement& statement) {
    Json row(Json::value_t::object);
    auto& fields = row.get_ref<Json::object_t&>();
    fields.reserve(6);
    fields.emplace_back("entry_number", statement.get_value(0));
    fields.emplace_back("entry_date", statement.get_value(1));
    fields.emplace_back("entry_desc", statement.get_value(2));
    fields.emplace_back("debit", statement.get_double(3));
    fields.emplace_back("credit", statement.get_double(4));
    fields.emplace_back("line_desc", statement.get_value(5));
    return row;
}

Json in_date_order(Json::array_t rows, const std::vector<LineOrder>& order) {
    if (std::is_sorted(order.begin(), order.end())) return Json(std::move(rows));
    std::vector<size_t> positions(rows.size());
    std::iota(positions.begin(), positions.end(), size_t{0});
    std::sort(positions.begin(), positions.end(), [&order](size_t a, size_t b) { return order[a] < order[b]; });
    Json sorted = Json::array();
    auto& list = sorted.get_ref<Json::array_t&>();
    list.reserve(rows.size());
    for (size_t position : positions) list.push_back(std::move(rows[position]));
    return sorted;
}

}  // namespace

Json get_general_ledger(Database& db, int64_t account_id, const OptionalDate& start_date, const OptionalDate& end_date) {
    // CROSS JOIN keeps the account's lines outermost, in index order; `entry_date >= start` is the calendar-date test.
    Statement statement = db.get_connection().cached(
        "SELECT e.entry_number, e.entry_date, e.description, l.debit, l.credit, l.description, e.id, l.id "
        "FROM journal_entry_lines l CROSS JOIN journal_entries e ON e.id = l.entry_id WHERE l.account_id = ?1 "
        "AND (?2 IS NULL OR e.entry_date >= ?2) AND (?3 IS NULL OR substr(e.entry_date, 1, 10) <= ?3) "
        "ORDER BY l.entry_id");
    statement.bind_int(1, account_id);
    statement.bind(2, optional_json(calendar_day(start_date)));
    statement.bind(3, optional_json(calendar_day(end_date)));
    Json::array_t rows;
    std::vector<LineOrder> order;
    while (statement.step()) {
        rows.push_back(ledger_row(statement));
        order.push_back({statement.is_null(1) ? std::string() : statement.get_text(1), statement.get_int(6),
                         statement.get_int(7)});
    }
    return in_date_order(std::move(rows), order);
}

}  // namespace orvessa
