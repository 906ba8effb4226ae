// Price and restock decisions generated from each product's recent sales, margin and stock cover, and their
// application: a price goes through the catalog's product update, a restock is only approved.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/analytics/sales_filters.hpp"
#include "store/catalog/catalog.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/insights/insight_support.hpp"
#include "store/insights/insights.hpp"

namespace orvessa::insights {

namespace {

// One row to be stored in ai_decisions. The payload's shape depends on the type: price decisions
// carry target_price and current_price, a restock carries recommended_qty.
struct Decision {
    std::string type;
    int64_t product_id = 0;
    std::string title;
    std::string reason;
    std::string impact;
    Json payload;
};

struct ProductSales {
    int64_t id = 0;
    std::string name;
    double sell = 0;
    double cost = 0;
    double stock = 0;
    double min_stock = 0;
    double sold = 0;
};

// The LEFT JOIN keeps products that sold nothing, which the price cut rule depends on. Best
// sellers come first, so when the caller's limit cuts the list, slow products are the ones left
// out.
std::vector<ProductSales> products_by_sales(Connection& connection, int days) {
    Statement statement = connection.cached(
        std::string("SELECT p.id, p.name, COALESCE(p.sell_price, 0), COALESCE(p.cost_price, 0), "
                    "COALESCE(p.stock_qty, 0), COALESCE(p.min_stock_qty, 0), COALESCE(s.sold, 0) AS sold FROM products "
                    "p LEFT JOIN (SELECT ii.product_id, TOTAL(ii.quantity) AS sold FROM invoice_items ii JOIN invoices i "
                    "ON i.id = ii.invoice_id WHERE ") +
        analytics::kPostedSale +
        " AND DATE(i.created_at, 'localtime') >= ?1 GROUP BY ii.product_id) s ON s.product_id = p.id WHERE "
        "p.is_active = 1 ORDER BY sold DESC, p.id");
    statement.bind_text(1, window_start(days));
    // The columns are read by position, so the SELECT list, these indexes and the member order of
    // ProductSales must change together.
    std::vector<ProductSales> rows;
    while (statement.step())
        rows.push_back({statement.get_int(0), statement.get_text(1), statement.get_double(2), statement.get_double(3),
                        statement.get_double(4), statement.get_double(5), statement.get_double(6)});
    return rows;
}

// The decisions one product calls for, in the order of the rules.
void decide(const ProductSales& p, int days, std::vector<Decision>& out) {
    // The caller raises days to at least 7, so this never divides by zero.
    double daily = p.sold / days;
    // Cover is how many days the stock lasts at the present pace: 12 in stock at 2 a day gives 6.
    // 9999 stands for a product without sales.
    double cover = daily > 0 ? p.stock / daily : 9999;
    // The margin is a share of the selling price, not of the cost: selling at 100 what costs 95
    // gives 5.
    double margin = p.sell > 0 ? (p.sell - p.cost) / p.sell * 100.0 : 0;
    auto price = [&](const char* type, double target, std::string title, std::string reason) {
        out.push_back({type, p.id, std::move(title), std::move(reason),
                       "السعر من " + fixed(p.sell, 2) + " إلى " + fixed(target, 2),
                       {{"target_price", target}, {"current_price", p.sell}}});
    };
    // This rule needs 10 sold and the next at most 2, so no product gets both a rise and a cut. A
    // rise can still come with a restock, so one product may add two decisions.
    if (p.sold >= 10 && p.sell > 0 && margin < 10) {
        // The higher of 5% above the price and 15% above the cost wins. With price 100 and cost 95
        // these are 105 and 109.25, so the target is 109.25.
        double target = round_money(std::max(p.sell * 1.05, p.cost * 1.15));
        // The target is already rounded, so on a very small price the rise can vanish. Such a
        // decision would change nothing and is dropped.
        if (target - p.sell > 0.009)
            price("price_increase", target, "رفع سعر " + p.name,
                  "هامش منخفض " + fixed(margin, 1) + "% مع بيع " + fixed(p.sold, 2) + " خلال " + std::to_string(days) +
                      " يوماً");
    }
    // The floor of 20 applies until the minimum stock passes 6: a minimum of 5 needs more than 20
    // in stock, a minimum of 10 more than 30.
    if (p.stock > std::max(3 * p.min_stock, 20.0) && p.sold <= 2 && p.sell > 0) {
        // The cut is 8% but stops at 5% above cost. At price 100, a cost of 60 gives 92 and a cost
        // of 90 gives 94.5. A cost of 98 gives 102.9, above the price, and the next test drops it.
        double target = round_money(std::max(p.cost * 1.05, p.sell * 0.92));
        if (p.sell - target > 0.009)
            price("price_decrease", target, "خفض سعر " + p.name,
                  "مخزون راكد " + fixed(p.stock, 2) + " مع بيع " + fixed(p.sold, 2) + " فقط خلال " +
                      std::to_string(days) + " يوماً");
    }
    if (daily > 0 && cover <= 3) {
        // Tops the stock up to 14 days of sales. With 60 sold in 30 days and 5 in stock, cover is
        // 2.5 days and the need is 28 - 5 = 23. One sale in 30 days with no stock needs only 0.47
        // and is passed over.
        double need = std::max(0.0, 14 * daily - p.stock);
        if (need > 0.5)
            out.push_back({"restock", p.id, "إعادة تزويد " + p.name,
                           "المخزون يكفي " + fixed(cover, 1) + " يوم فقط",
                           "تغطية 14 يوماً من البيع",
                           {{"recommended_qty", round_money(need)}}});
    }
}

// Rows generated together share one created_at, so the id breaks the tie and the last one inserted
// comes first. The LEFT JOIN keeps decisions whose product row is gone, with a null name.
Json decision_rows(Connection& connection, const std::string& status, int64_t limit) {
    return connection.query(
        "SELECT d.*, p.name AS product_name FROM ai_decisions d LEFT JOIN products p ON p.id = d.product_id WHERE "
        "d.status = ? ORDER BY d.created_at DESC, d.id DESC LIMIT ?",
        Json::array({status, limit}));
}

Json outcome(bool applied, const char* message) { return Json::array({applied, message}); }

}  // namespace

Json get_ai_decisions(Database& db, const std::string& status, int64_t limit) {
    // SQLite reads a negative LIMIT as no limit at all, so it is raised to 0, which returns no
    // rows.
    return decision_rows(db.get_connection(), status, std::max<int64_t>(0, limit));
}

Json generate_autonomous_profit_decisions(Database& db, int days, int64_t limit) {
    days = std::max(days, 7);
    limit = std::clamp<int64_t>(limit, 10, 200);
    Connection& connection = db.get_connection();
    std::vector<Decision> decisions;
    // The products are read and judged before the write transaction opens, so the write lock is
    // not held during that work.
    for (const ProductSales& product : products_by_sales(connection, days)) {
        if (static_cast<int64_t>(decisions.size()) >= limit) break;
        decide(product, days, decisions);
    }
    // The loop tests the limit before each product, and a product may add two decisions, so the
    // list can end one over.
    if (static_cast<int64_t>(decisions.size()) > limit) decisions.resize(static_cast<size_t>(limit));

    // Deleting the old proposals and inserting the new ones share one commit, so a reader does not
    // find the list half replaced.
    WriteTransaction transaction(connection);
    // Applied, approved and rejected decisions stay as the history of what was done.
    connection.execute("DELETE FROM ai_decisions WHERE status = 'pending' AND source = 'autopilot'", Json::array());
    const std::string now = local_timestamp();
    for (const Decision& d : decisions)
        connection.execute(
            "INSERT INTO ai_decisions (decision_type, product_id, title, reason, expected_impact, action_payload, "
            "status, source, created_at) VALUES (?, ?, ?, ?, ?, ?, 'pending', 'autopilot', ?)",
            Json::array({d.type, d.product_id, d.title, d.reason, d.impact, d.payload.dump(), now}));
    // Read before the commit on the same connection, which already sees its own inserts. The
    // filter is on status alone, so pending decisions from another source are listed too.
    Json rows = decision_rows(connection, "pending", limit);
    transaction.commit();
    return rows;
}

std::optional<std::string> ai_decision_type(Database& db, int64_t decision_id) {
    auto type = db.get_connection().scalar("SELECT decision_type FROM ai_decisions WHERE id = ?", Json::array({decision_id}));
    if (!type || !type->is_string()) return std::nullopt;
    return type->get<std::string>();
}

Json apply_ai_decision(Database& db, int64_t decision_id, std::optional<int64_t> user_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    // Asking for status 'pending' inside the write transaction keeps a decision from being applied
    // twice: a second call finds it already marked and gets the "not found or already handled"
    // answer.
    auto decision = connection.query_one(
        "SELECT decision_type, product_id, action_payload FROM ai_decisions WHERE id = ? AND status = 'pending'",
        Json::array({decision_id}));
    if (!decision) return outcome(false, "القرار غير موجود أو تمت معالجته مسبقاً");
    const std::string type = text_at(*decision, "decision_type");
    const Json user = user_id ? Json(*user_id) : Json(nullptr);
    // Must run before the commit in each branch, so that the new status is stored together with
    // whatever the decision changed.
    auto mark = [&](const char* status) {
        connection.execute("UPDATE ai_decisions SET status = ?, applied_at = ?, applied_by = ? WHERE id = ?",
                           Json::array({status, local_timestamp(), user, decision_id}));
    };
    // Any type other than the two price types is only marked approved. No stock moves, and the
    // message says that the purchase or transfer is still to be made.
    if (type != "price_increase" && type != "price_decrease") {
        mark("approved");
        transaction.commit();
        return outcome(true, "تم اعتماد قرار إعادة التزويد (يتطلب تنفيذ شراء/تحويل)");
    }

    // With exceptions turned off, unreadable JSON gives a discarded value that is not an object.
    // The target then becomes 0 and the check below refuses it.
    Json payload = Json::parse(text_at(*decision, "action_payload"), nullptr, false);
    double target = payload.is_object() ? number_at(payload, "target_price") : 0;
    const Json& product_id = (*decision)["product_id"];
    // The integer test comes first because product_id may be null, and get would throw on that.
    bool product_exists = product_id.is_number_integer() && !get_product_by_id(db, product_id.get<int64_t>()).is_null();
    // Nothing has been written yet and the return skips the commit, so a refused decision stays
    // pending.
    if (!(std::isfinite(target) && target > 0) || !product_exists)
        return outcome(false, "بيانات قرار التسعير غير صالحة");

    // The catalog's own update: the audit record and the product caches follow as for any price edit.
    ProductWrite write;
    write.fields = {{"sell_price", target}};
    write.user_id = user;
    update_product(db, product_id.get<int64_t>(), write);
    mark("applied");
    transaction.commit();
    // Clearing waits for the commit. If it came earlier, another read could fill the cache again
    // with the old price.
    db.invalidate_product_caches();
    return outcome(true, "تم تطبيق تعديل السعر بنجاح");
}

}  // namespace orvessa::insights
