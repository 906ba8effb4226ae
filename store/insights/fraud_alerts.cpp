// Fraud and leakage alerts: five independent checks over the last days, each with its own threshold and score.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/analytics/sales_filters.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/insights/insight_support.hpp"
#include "store/insights/insights.hpp"

namespace orvessa::insights {

namespace {

// A sale the alerts count: every sale but a draft.
constexpr const char* kNonDraftSale = "i.invoice_type = 'sale' AND COALESCE(i.status, '') <> 'draft'";

// Runs five separate queries over the same window and turns whatever passes a threshold into
// scored alerts. Each check appends to one shared vector and neither reads nor changes what the
// others added. Scores start from a base, grow with the size of the finding and stop at a cap,
// while severity follows its own limit. get_fraud_leakage_alerts fixes the window, calls the
// checks in turn and leaves sorting and the limit to sorted_alerts.
int64_t truncated(double value) { return static_cast<int64_t>(std::trunc(value)); }

void returns_per_user(Connection& connection, const std::string& since, std::vector<Alert>& alerts) {
    // Users with fewer than 5 sales are left out, since one return among two sales would say
    // little. The left join keeps users without returns, and COALESCE turns their missing count
    // into 0.
    Json rows = connection.query(
        std::string("SELECT s.user_id, s.sales, COALESCE(r.returns, 0) AS returns FROM (SELECT i.user_id, COUNT(*) AS "
                    "sales FROM invoices i WHERE ") +
            kNonDraftSale +
            " AND i.user_id IS NOT NULL AND DATE(i.created_at, 'localtime') >= ?1 GROUP BY i.user_id HAVING COUNT(*) >= 5) "
            "s LEFT JOIN (SELECT user_id, COUNT(*) AS returns FROM returns WHERE DATE(created_at, 'localtime') >= ?1 "
            "GROUP BY user_id) r ON r.user_id = s.user_id ORDER BY s.user_id",
        Json::array({since}));
    for (const Json& row : rows) {
        int64_t sales = row["sales"], returns = row["returns"];
        // The query guarantees at least 5 sales, so the division is sound. Returns are counted by
        // the user recorded on them, whichever sale they belong to, so the ratio can pass 100.
        double ratio = static_cast<double>(returns) / static_cast<double>(sales) * 100.0;
        if (ratio < 15) continue;
        // 4 returns against 20 sales is 20%, medium with a score of 60; 5 against 20 reaches 25%,
        // high with 65.
        alerts.push_back({ratio >= 25 ? "high" : "medium", std::min<int64_t>(95, 40 + truncated(ratio)), "returns",
                          "نسبة مرتجعات مرتفعة للمستخدم " + user_label(connection, row["user_id"]),
                          std::to_string(returns) + " مرتجع من أصل " + std::to_string(sales) + " فاتورة (" +
                              fixed(ratio, 1) + "%)."});
    }
}

void large_discounts(Connection& connection, const std::string& since, std::vector<Alert>& alerts) {
    // Asking for a subtotal above zero also keeps the percentage below from dividing by zero.
    Json rows = connection.query(
        std::string("SELECT i.invoice_number, i.subtotal, i.discount_value, i.user_id FROM invoices i WHERE ") +
            kNonDraftSale +
            " AND i.subtotal > 0 AND DATE(i.created_at, 'localtime') >= ?1 AND COALESCE(i.discount_value, 0) * 100.0 "
            ">= 35 * i.subtotal ORDER BY i.id",
        Json::array({since}));
    for (const Json& row : rows) {
        double subtotal = row["subtotal"].get<double>();
        // Can't be null here: the query counts a missing discount as 0, which never reaches 35% of
        // a positive subtotal.
        double discount = row["discount_value"].get<double>();
        double pct = discount / subtotal * 100.0;
        if (pct < 35) continue;  // the query's test in exact arithmetic; this one is the rule
        // A discount of 80 on 200 is 40%, medium with a score of 85. From 50% on, the score is
        // already at its cap of 95, so larger discounts are told apart only by their text.
        alerts.push_back({pct >= 50 ? "high" : "medium", std::min<int64_t>(95, 45 + truncated(pct)), "discounts",
                          "خصم مرتفع على الفاتورة " + (row["invoice_number"].is_string()
                                                            ? row["invoice_number"].get<std::string>()
                                                            : std::string("-")),
                          "خصم " + fixed(discount, 2) + " من أصل " + fixed(subtotal, 2) + " (" + fixed(pct, 1) +
                              "%) بواسطة " + user_label(connection, row["user_id"]) + "."});
    }
}

void manual_drawer_moves(Connection& connection, const std::string& since, std::vector<Alert>& alerts) {
    // Only moves without a reference count, whether it is null or 0. Grouping by user and type
    // means one user can get two alerts, one for money put in and one for money taken out.
    Json rows = connection.query(
        "SELECT user_id, type, COUNT(*) AS moves, TOTAL(ABS(amount)) AS amount FROM drawer_transactions WHERE type "
        "IN ('pay_in', 'pay_out') AND COALESCE(reference_id, 0) = 0 AND DATE(created_at, 'localtime') >= ?1 GROUP "
        "BY user_id, type ORDER BY user_id, type",
        Json::array({since}));
    for (const Json& row : rows) {
        int64_t moves = row["moves"];
        double amount = row["amount"];
        // Either measure is enough: many small moves or a few large ones. Both must be low for the
        // group to be skipped.
        if (moves < 5 && amount < 1000) continue;
        // 6 moves adding up to 3,000 score 35 + 18 + 15 = 68, which is medium. The amount adds 30
        // at most, reached at 6,000, and severity here comes from the score itself.
        int64_t score = std::min<int64_t>(90, 35 + 3 * moves + std::min<int64_t>(30, truncated(amount / 200)));
        bool pay_in = row["type"] == "pay_in";
        alerts.push_back({score >= 75 ? "high" : "medium", score, "cash_drawer",
                          std::string(pay_in ? "إيداعات يدوية متكررة في الدرج" : "سحوبات يدوية متكررة من الدرج") +
                              " - " + user_label(connection, row["user_id"]),
                          std::to_string(moves) + " حركة بدون مرجع بمجموع " + fixed(amount, 2) + "."});
    }
}

void sales_below_cost(Connection& connection, const std::string& since, std::vector<Alert>& alerts) {
    // An aggregate without GROUP BY returns one row even when nothing matches, so taking the first
    // is sound. The 0.0001 margin keeps rounding noise from marking a line sold exactly at cost.
    Json row = connection.query(
        std::string("SELECT COUNT(*) AS lines, TOTAL(ii.quantity * ii.cost_price - ii.total) AS loss FROM "
                    "invoice_items ii JOIN invoices i ON i.id = ii.invoice_id WHERE ") +
            analytics::kPostedSale +
            " AND DATE(i.created_at, 'localtime') >= ?1 AND ii.total + 0.0001 < ii.quantity * COALESCE(ii.cost_price, 0)",
        Json::array({since}))[0];
    int64_t lines = row["lines"];
    double loss = row["loss"];
    // One or two lines are ignored while the loss is under 200; from three lines on, any loss is
    // reported.
    if (lines == 0 || (lines < 3 && loss < 200)) return;
    // Severity looks at the loss alone, the score at both: 5 lines losing 600 give 40 + 20 + 6 =
    // 66, marked high.
    alerts.push_back({loss >= 500 ? "high" : "medium",
                      std::min<int64_t>(95, 40 + 4 * lines + std::min<int64_t>(35, truncated(loss / 100))), "margin",
                      "مبيعات بأقل من التكلفة",
                      std::to_string(lines) + " سطر بيع بأقل من التكلفة بخسارة إجمالية " + fixed(loss, 2) + "."});
}

void stuck_invoices(Connection& connection, const std::string& since, std::vector<Alert>& alerts) {
    Json rows = connection.query(
        "SELECT i.status, COUNT(*) AS invoices FROM invoices i WHERE i.invoice_type = 'sale' AND i.status IN "
        "('cancelled', 'pending') AND DATE(i.created_at, 'localtime') >= ?1 GROUP BY i.status ORDER BY i.status",
        Json::array({since}));
    for (const Json& row : rows) {
        int64_t count = row["invoices"];
        // Applied to each status separately, so 9 cancelled and 9 pending invoices raise nothing.
        if (count < 10) continue;
        bool cancelled = row["status"] == "cancelled";
        // 12 invoices score 35 + 24 = 59, and the cap of 85 is reached at 25. The severity stays
        // medium however many there are.
        alerts.push_back({"medium", std::min<int64_t>(85, 35 + 2 * count), "invoice_status",
                          cancelled ? "كثرة الفواتير الملغاة" : "كثرة الفواتير المعلقة",
                          std::to_string(count) + (cancelled ? " فاتورة ملغاة" : " فاتورة معلقة") + " خلال الفترة."});
    }
}

}  // namespace

Json get_fraud_leakage_alerts(Database& db, int days, int64_t limit) {
    // Only a lower bound is set, so a longer window is taken as given, whereas the limit is held
    // between 5 and 100.
    days = std::max(days, 7);
    limit = std::clamp<int64_t>(limit, 5, 100);
    Connection& connection = db.get_connection();
    // Computed once and shared, so all five checks start from the same day.
    const std::string since = window_start(days);
    std::vector<Alert> alerts;
    returns_per_user(connection, since, alerts);
    large_discounts(connection, since, alerts);
    manual_drawer_moves(connection, since, alerts);
    sales_below_cost(connection, since, alerts);
    stuck_invoices(connection, since, alerts);
    return sorted_alerts(std::move(alerts), limit);
}

}  // namespace orvessa::insights
