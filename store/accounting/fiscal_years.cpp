// Fiscal years: the open-year test of every posting and the automatic opening of new calendar years.
#include "store/accounting/fiscal_years.hpp"

#include <cctype>
#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace {

// Only a well-formed YYYY-MM-DD may open a year: free text typed as a date must not create one.
bool is_iso_date(const std::string& date) {
    if (date.size() < 10 || date[4] != '-' || date[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(date[i]))) return false;
    int month = std::stoi(date.substr(5, 2));
    int day = std::stoi(date.substr(8, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

bool ensure_fiscal_year_for_date(Database& db, const std::string& date) {
    if (!is_iso_date(date)) return false;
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
    std::string day = date.substr(0, 10);
    try {
        Connection& connection = db.get_connection();
        const char* covered =
            "SELECT 1 FROM fiscal_years WHERE status = 'open' AND start_date <= ?1 AND end_date >= ?1 LIMIT 1";
        if (connection.query_one(covered, Json::array({day}))) return true;
        if (!ensure_fiscal_year_for_date(db, day)) return false;
        return connection.query_one(covered, Json::array({day})).has_value();
    } catch (...) {
        return true;  // a store error does not block posting
    }
}

}  // namespace orvessa
