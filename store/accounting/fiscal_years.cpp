// Fiscal years: the open-year test of every posting and the automatic opening of new calendar years.
#include "store/accounting/fiscal_years.hpp"

#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

bool ensure_fiscal_year_for_date(Database& db, const std::string& date) {
    if (!is_calendar_date(date)) return false;  // free text typed as a date must not open a year
    std::string year = date.substr(0, 4);
    std::string start = year + "-01-01";
    std::string end = year + "-12-31";
    Connection& connection = db.get_connection();
    const char* overlap = "SELECT 1 FROM fiscal_years WHERE start_date <= ? AND end_date >= ? LIMIT 1";
    if (connection.query_one(overlap, Json::array({end, start}))) return false;
    WriteTransaction transaction(connection);
    if (connection.query_one(overlap, Json::array({end, start}))) return false;  // another workstation was first
    connection.execute("INSERT INTO fiscal_years (name, start_date, end_date, status) VALUES (?, ?, ?, 'open')",
                       Json::array({"السنة المالية " + year, start, end}));
    transaction.commit();
    return true;
}

bool is_date_in_open_fiscal_year(Database& db, const std::string& date) {
    if (date.empty()) return true;
    // A read only: years are opened by initialize (the current one) and by the fiscal-year screens. A store
    // error passes on and fails the posting rather than letting it through unchecked.
    Statement covered = db.get_connection().cached(
        "SELECT 1 FROM fiscal_years WHERE status = 'open' AND start_date <= ?1 AND end_date >= ?1 LIMIT 1");
    covered.bind_text(1, date.substr(0, 10));
    return covered.step();
}

bool may_post_on(Database& db, const std::string& date) {
    if (is_date_in_open_fiscal_year(db, date)) return true;
    std::string now = today();
    if (date.size() < 4 || date.compare(0, 4, now, 0, 4) != 0) return false;
    return ensure_fiscal_year_for_date(db, now) && is_date_in_open_fiscal_year(db, date);
}

}  // namespace orvessa
