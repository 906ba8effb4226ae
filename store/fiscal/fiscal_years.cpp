// Fiscal years: the open-year test of every posting and the automatic opening of new calendar years.
#include "store/fiscal/fiscal_years.hpp"

#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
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

namespace {

// Years open by themselves for dates from the start of the current year to a year ahead: a till selling past
// midnight on 31 December, a post-dated entry for next January. A date beyond that is a typing slip, and a past
// year is opened on purpose or not at all.
bool may_open_year_for(const std::string& date) {
    if (!is_calendar_date(date.substr(0, 10))) return false;
    std::string now = today();
    if (date.compare(0, 4, now, 0, 4) < 0) return false;
    std::string limit = format_local(clock().now() + std::chrono::hours(24 * 366), "%Y-%m-%d");
    return date.substr(0, 10) <= limit;
}

}  // namespace

bool may_post_on(Database& db, const std::string& date) {
    if (is_date_in_open_fiscal_year(db, date)) return true;
    if (!may_open_year_for(date)) return false;
    return ensure_fiscal_year_for_date(db, date.substr(0, 10)) && is_date_in_open_fiscal_year(db, date);
}

bool is_date_in_closed_period(Database& db, const std::string& date) {
    if (date.size() < 10) return false;
    Statement closed = db.get_connection().cached(
        "SELECT 1 FROM period_close_runs WHERE status = 'closed' AND period_start <= ?1 AND period_end >= ?1 LIMIT 1");
    closed.bind_text(1, date.substr(0, 10));
    bool found = closed.step();
    closed.reset();
    return found;
}

void require_postable_date(Database& db, const std::string& date) {
    if (!may_post_on(db, date))
        throw UserError("fiscal_year_closed", "لا يمكن إنشاء قيد في تاريخ " + date +
                        " لأن السنة المالية مغلقة أو غير معرفة",
                        "Cannot post an entry dated " + date + ": the fiscal year is closed or not defined");
    if (is_date_in_closed_period(db, date))
        throw UserError("period_closed", "لا يمكن إنشاء قيد في تاريخ " + date + " لأن الفترة المحاسبية مقفلة",
                        "Cannot post an entry dated " + date + ": the accounting period is closed");
}

}  // namespace orvessa
