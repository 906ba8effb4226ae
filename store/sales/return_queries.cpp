// Reading returns: the list for the returns screen and one return's lines.
#include <nlohmann/json.hpp>

#include "store/sales/invoice_internal.hpp"
#include "store/sales/returns.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

// Clauses and params grow together: each added "?" must push its value in the same order, since
// binding is positional. WHERE 1 = 1 lets every filter start with AND, whichever of them are
// present.
Json get_all_returns(Database& db, const std::optional<std::string>& start_date,
                     const std::optional<std::string>& end_date, std::optional<int64_t> branch_id) {
    std::string sql =
        "SELECT r.*, i.invoice_number, c.name AS customer_name, u.full_name AS user_name FROM returns r "
        "LEFT JOIN invoices i ON i.id = r.invoice_id LEFT JOIN customers c ON c.id = r.customer_id "
        "LEFT JOIN users u ON u.id = r.user_id WHERE 1 = 1";
    Json params = Json::array();
    if (sales::is_day(start_date)) {
        sql += " AND r.created_at >= ?";
        params.push_back(sales::local_midnight_utc(*start_date, 0));
    }
    // The end bound is exclusive at the midnight one day on: an end date of the 5th compares with
    // the start of the 6th, so a return made late on the 5th is still listed.
    if (sales::is_day(end_date)) {
        sql += " AND r.created_at < ?";
        params.push_back(sales::local_midnight_utc(*end_date, 1));
    }
    if (branch_id) {
        sql += " AND r.branch_id = ?";
        params.push_back(*branch_id);
    }
    // The id settles ties between returns with the same created_at, keeping their order stable.
    return db.get_connection().query(sql + " ORDER BY r.created_at DESC, r.id DESC", params);
}

Json get_return_items(Database& db, int64_t return_id) {
    return db.get_connection().query(
        "SELECT ri.*, p.name AS product_name FROM return_items ri LEFT JOIN products p ON p.id = ri.product_id "
        "WHERE ri.return_id = ? ORDER BY ri.id",
        Json::array({return_id}));
}

Json get_returned_quantities(Database& db, int64_t invoice_id) {
    // A null pack size counts as 1, so two cartons of 12 plus 3 loose pieces give 27. Products
    // with no returned line get no row.
    return db.get_connection().query(
        "SELECT ri.product_id, TOTAL(ri.quantity * COALESCE(ri.quantity_per_unit, 1)) AS quantity FROM returns r JOIN return_items ri ON ri.return_id = r.id "
        "WHERE r.invoice_id = ? GROUP BY ri.product_id ORDER BY ri.product_id",
        Json::array({invoice_id}));
}

}  // namespace orvessa
