// Rule-based stock planners: transfers between branches, and purchases or transfers before a stock-out.
#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "store/analytics/analytics.hpp"
#include "store/analytics/sales_filters.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa::analytics {
namespace {

using BranchProduct = std::pair<int64_t, int64_t>;

// Quantity sold per (branch, product) on posted sales of the last `days` days, divided by `days`.
std::map<BranchProduct, double> daily_rates(Connection& connection, int days) {
    std::map<BranchProduct, double> rates;
    Statement statement = connection.cached(
        std::string("SELECT i.branch_id, ii.product_id, TOTAL(ii.quantity * COALESCE(ii.quantity_per_unit, 1)) FROM invoices i "
                    "JOIN invoice_items ii ON ii.invoice_id = i.id WHERE ") +
        kPostedSale + " AND DATE(i.created_at, 'localtime') >= ?1 GROUP BY i.branch_id, ii.product_id");
    statement.bind_text(1, days_before_today(days));
    while (statement.step()) rates[{statement.get_int(0), statement.get_int(1)}] = statement.get_double(2) / days;
    return rates;
}

double rate_of(const std::map<BranchProduct, double>& rates, int64_t branch, int64_t product) {
    auto found = rates.find({branch, product});
    return found == rates.end() ? 0.0 : found->second;
}

double round_to(double value, int places) { return round_money(value, places); }

struct Product {
    int64_t id = 0;
    std::string name;
    double cost = 0, stock = 0, min_stock = 0;
};

std::vector<Product> active_products(Connection& connection) {
    std::vector<Product> products;
    Statement statement = connection.cached(
        "SELECT id, name, COALESCE(cost_price, 0), COALESCE(stock_qty, 0), COALESCE(min_stock_qty, 0) FROM products "
        "WHERE is_active = 1 ORDER BY id");
    while (statement.step())
        products.push_back({statement.get_int(0), statement.get_text(1), statement.get_double(2), statement.get_double(3),
                            statement.get_double(4)});
    return products;
}

struct Holding {
    int64_t branch = 0;
    double quantity = 0, coverage = 0, amount = 0;  // amount: what is needed, or what is spare
};

}  // namespace

Json get_inventory_transfer_recommendations(Database& db, int days, double min_coverage_days, double excess_coverage_days,
                                            int64_t limit) {
    days = std::max(days, 1);
    min_coverage_days = std::max(min_coverage_days, 1.0);
    excess_coverage_days = std::max(excess_coverage_days, min_coverage_days + 1);
    Connection& connection = db.get_connection();
    auto rates = daily_rates(connection, days);
    std::map<int64_t, std::vector<std::pair<int64_t, double>>> stock_by_product;
    Statement stock = connection.cached("SELECT product_id, branch_id, COALESCE(quantity, 0) FROM branch_stock ORDER BY id");
    while (stock.step()) stock_by_product[stock.get_int(0)].push_back({stock.get_int(1), stock.get_double(2)});

    std::vector<Json> recommendations;
    for (const Product& product : active_products(connection)) {
        std::vector<Holding> deficits, surpluses;
        for (auto [branch, quantity] : stock_by_product[product.id]) {
            double daily = rate_of(rates, branch, product.id);
            if (daily <= 0) continue;  // a branch that sells nothing of it is neither short nor a source
            double coverage = quantity / daily;
            if (quantity < daily * min_coverage_days)
                deficits.push_back({branch, quantity, coverage, daily * min_coverage_days - quantity});
            else if (quantity > daily * excess_coverage_days)
                surpluses.push_back({branch, quantity, coverage, quantity - daily * excess_coverage_days});
        }
        if (deficits.empty() || surpluses.empty()) continue;
        std::stable_sort(deficits.begin(), deficits.end(), [](auto& a, auto& b) { return a.coverage < b.coverage; });
        std::stable_sort(surpluses.begin(), surpluses.end(), [](auto& a, auto& b) { return a.coverage > b.coverage; });
        for (Holding& deficit : deficits)
            for (Holding& surplus : surpluses) {
                if (deficit.amount <= 0) break;
                double moved = std::min(deficit.amount, surplus.amount);
                if (moved <= 0) continue;
                recommendations.push_back({{"product_id", product.id},
                                           {"product_name", product.name},
                                           {"from_branch_id", surplus.branch},
                                           {"to_branch_id", deficit.branch},
                                           {"recommended_qty", round_to(moved, 3)},
                                           {"from_coverage_days", round_to(surplus.coverage, 2)},
                                           {"to_coverage_days", round_to(deficit.coverage, 2)}});
                deficit.amount -= moved;
                surplus.amount -= moved;
            }
    }
    std::stable_sort(recommendations.begin(), recommendations.end(), [](const Json& a, const Json& b) {
        return a["recommended_qty"].get<double>() > b["recommended_qty"].get<double>();
    });
    recommendations.resize(std::min<size_t>(recommendations.size(), static_cast<size_t>(std::max<int64_t>(1, limit))));
    return Json(recommendations);
}

namespace {

struct LastPurchase {
    Json supplier_id = nullptr, supplier_name = nullptr;
    std::optional<double> unit_price;
};

// The supplier and price of each product's most recent purchase line.
std::map<int64_t, LastPurchase> last_purchases(Connection& connection) {
    std::map<int64_t, LastPurchase> found;
    Statement statement = connection.cached(
        "SELECT pi.product_id, pu.supplier_id, s.name, pi.unit_price FROM purchase_items pi "
        "JOIN purchases pu ON pu.id = pi.purchase_id LEFT JOIN suppliers s ON s.id = pu.supplier_id "
        "ORDER BY pu.created_at DESC, pu.id DESC, pi.id DESC");
    while (statement.step()) {
        int64_t product = statement.get_int(0);
        if (found.contains(product)) continue;
        found[product] = {statement.get_value(1), statement.get_value(2),
                          statement.is_null(3) ? std::nullopt : std::optional<double>(statement.get_double(3))};
    }
    return found;
}

}  // namespace

Json get_autonomous_replenishment_recommendations(Database& db, int days, double alert_within_days,
                                                  double target_cover_days, int64_t limit) {
    days = std::max(days, 7);
    alert_within_days = std::max(alert_within_days, 1.0);
    target_cover_days = std::max(target_cover_days, alert_within_days + 1);
    limit = std::clamp<int64_t>(limit, 10, 300);
    Connection& connection = db.get_connection();
    Json branches = connection.query("SELECT id, name FROM branches WHERE is_active = 1 ORDER BY id", Json::array());
    std::vector<Product> products = active_products(connection);
    if (branches.empty() || products.empty()) return Json::array();

    auto rates = daily_rates(connection, days);
    std::map<BranchProduct, double> stock;
    bool per_branch = connection.scalar("SELECT EXISTS (SELECT 1 FROM branch_stock)", Json::array())->get<int64_t>() == 1;
    if (per_branch) {
        Statement rows = connection.cached("SELECT branch_id, product_id, TOTAL(quantity) FROM branch_stock GROUP BY 1, 2");
        while (rows.step()) stock[{rows.get_int(0), rows.get_int(1)}] = rows.get_double(2);
    } else {
        // Before stock is kept per branch, the whole stock is the first branch's.
        for (const Product& product : products) stock[{1, product.id}] = product.stock;
    }
    auto stock_of = [&](int64_t branch, int64_t product) {
        auto found = stock.find({branch, product});
        return found == stock.end() ? 0.0 : found->second;
    };
    auto purchases = last_purchases(connection);

    std::vector<Json> recommendations;
    for (const Product& product : products)
        for (const Json& branch : branches) {
            int64_t branch_id = branch["id"].get<int64_t>();
            double daily = rate_of(rates, branch_id, product.id);
            if (daily <= 0) continue;
            double on_hand = stock_of(branch_id, product.id);
            double days_left = std::max(0.0, on_hand / daily);
            if (days_left > alert_within_days) continue;
            double need = std::max(target_cover_days * daily, product.min_stock) - on_hand;
            if (need <= 0) continue;

            const Json* source = nullptr;
            double best_move = 0;
            for (const Json& other : branches) {
                int64_t other_id = other["id"].get<int64_t>();
                if (other_id == branch_id) continue;
                double spare = std::max(0.0, stock_of(other_id, product.id) -
                                                 target_cover_days * rate_of(rates, other_id, product.id));
                double move = round_to(std::min(spare, need), 3);
                if (move > best_move) {  // strictly larger: the first source wins ties
                    best_move = move;
                    source = &other;
                }
            }
            Json row = {{"type", source ? "transfer" : "purchase"},
                        {"product_id", product.id},
                        {"product_name", product.name},
                        {"branch_id", branch_id},
                        {"branch_name", branch["name"]},
                        {"source_branch_id", nullptr},
                        {"source_branch_name", nullptr},
                        {"supplier_id", nullptr},
                        {"supplier_name", nullptr},
                        {"recommended_qty", 0.0},
                        {"estimated_unit_cost", product.cost},
                        {"days_to_stockout", round_to(days_left, 2)},
                        {"priority", round_to(days_left, 2)}};
            if (source) {
                row["source_branch_id"] = (*source)["id"];
                row["source_branch_name"] = (*source)["name"];
                row["recommended_qty"] = best_move;
            } else {
                row["recommended_qty"] = round_to(need, 3);
                if (auto bought = purchases.find(product.id); bought != purchases.end()) {
                    row["supplier_id"] = bought->second.supplier_id;
                    row["supplier_name"] = bought->second.supplier_name;
                    if (bought->second.unit_price) row["estimated_unit_cost"] = round_to(*bought->second.unit_price, 4);
                }
            }
            recommendations.push_back(std::move(row));
        }
    std::stable_sort(recommendations.begin(), recommendations.end(), [](const Json& a, const Json& b) {
        double pa = a["priority"].get<double>(), pb = b["priority"].get<double>();
        if (pa != pb) return pa < pb;
        return a["recommended_qty"].get<double>() > b["recommended_qty"].get<double>();
    });
    recommendations.resize(std::min<size_t>(recommendations.size(), static_cast<size_t>(limit)));
    return Json(recommendations);
}

Json get_ai_multi_branch_orchestration(Database& db, int days, int64_t limit) {
    Json plan = get_autonomous_replenishment_recommendations(db, std::max(days, 14), 7, 14, std::max<int64_t>(20, limit));
    std::vector<Json> rows(plan.begin(), plan.end());
    auto stockout = [](const Json& row) {
        return row["days_to_stockout"].is_number() ? row["days_to_stockout"].get<double>() : 999.0;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
        bool ta = a["type"] == "transfer", tb = b["type"] == "transfer";
        if (ta != tb) return ta;
        if (stockout(a) != stockout(b)) return stockout(a) < stockout(b);
        return a["recommended_qty"].get<double>() > b["recommended_qty"].get<double>();
    });
    rows.resize(std::min<size_t>(rows.size(), static_cast<size_t>(std::max<int64_t>(limit, 0))));
    return Json(rows);
}

}  // namespace orvessa::analytics
