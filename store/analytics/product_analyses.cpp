// Analyses per product: best sellers, products bought together, categories, wholesale buyers; and debt by month.
#include <nlohmann/json.hpp>

#include "store/analytics/analytics.hpp"
#include "store/analytics/sales_filters.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::analytics {

Json get_top_products(Database& db, int64_t limit, const OptionalDay& start, const OptionalDay& end) {
    return db.get_connection().query(
        std::string("SELECT p.id AS product_id, p.name AS name, TOTAL(ii.quantity * COALESCE(ii.quantity_per_unit, 1)) AS total_qty, "
                    "ROUND(TOTAL(ii.total), 2) AS total_sales FROM invoice_items ii "
                    "JOIN invoices i ON i.id = ii.invoice_id JOIN products p ON p.id = ii.product_id WHERE ") +
            kPostedSale + " AND " + local_day_between("i", 1, 2) +
            " GROUP BY p.id ORDER BY total_qty DESC, p.id LIMIT ?3",
        Json::array({day_or_null(start), day_or_null(end), limit}));
}

Json get_product_affinity_analysis(Database& db, int64_t limit) {
    // Each pair of lines once, the lower product id first.
    return db.get_connection().query(
        std::string("SELECT pa.name AS product_a, pb.name AS product_b, COUNT(*) AS match_count "
                    "FROM invoices i JOIN invoice_items a ON a.invoice_id = i.id "
                    "JOIN invoice_items b ON b.invoice_id = i.id AND a.product_id < b.product_id "
                    "JOIN products pa ON pa.id = a.product_id JOIN products pb ON pb.id = b.product_id WHERE ") +
            kCompletedSale + " GROUP BY a.product_id, b.product_id ORDER BY match_count DESC, a.product_id, b.product_id "
                             "LIMIT ?1",
        Json::array({limit}));
}

Json get_category_profitability_analysis(Database& db) {
    return db.get_connection().query(
        std::string("SELECT c.name AS category_name, TOTAL(ii.quantity * COALESCE(ii.quantity_per_unit, 1)) AS total_qty, ROUND(TOTAL(ii.total), 2) AS "
                    "total_sales, ROUND(TOTAL(ii.total - COALESCE(p.cost_price, 0) * ii.quantity * COALESCE(ii.quantity_per_unit, 1)), 2) AS estimated_profit "
                    "FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id JOIN products p ON p.id = ii.product_id "
                    "JOIN categories c ON c.id = p.category_id WHERE ") +
            kCompletedSale + " GROUP BY c.id ORDER BY estimated_profit DESC",
        Json::array());
}

Json get_top_wholesale_products(Database& db, int64_t limit) {
    return db.get_connection().query(
        std::string("SELECT p.name AS name, TOTAL(ii.quantity * COALESCE(ii.quantity_per_unit, 1)) AS total_qty, ROUND(TOTAL(ii.total), 2) AS total_revenue "
                    "FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id "
                    "JOIN customers cu ON cu.id = i.customer_id JOIN products p ON p.id = ii.product_id WHERE ") +
            kPostedSale + " AND cu.customer_type IN ('wholesale', 'distributor') "
                          "GROUP BY p.id ORDER BY total_qty DESC, p.id LIMIT ?1",
        Json::array({limit}));
}

Json get_monthly_debt_analysis(Database& db, int64_t limit) {
    return db.get_connection().query(
        "SELECT strftime('%Y-%m', created_at) AS month, "
        "ROUND(TOTAL(CASE WHEN transaction_type = 'sale' THEN amount END), 2) AS total_debt, "
        "ROUND(TOTAL(CASE WHEN transaction_type = 'payment' THEN amount END), 2) AS total_payback "
        "FROM customer_transactions WHERE created_at IS NOT NULL GROUP BY month ORDER BY month DESC LIMIT ?1",
        Json::array({limit}));
}

}  // namespace orvessa::analytics
