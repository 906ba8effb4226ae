// Customer growth actions: each active customer's spend and recency in the period sorted into one segment with
// the marketing action that suits it.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/analytics/sales_filters.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/insights/insight_support.hpp"
#include "store/insights/insights.hpp"

namespace orvessa::insights {

namespace {

// Both pointers refer to string literals, so a Segment can be copied and returned by value with
// nothing to free.
struct Segment {
    const char* key;
    const char* action;
};

// The rules run from top to bottom and the first match wins, so their order is the priority. A
// customer with spend 6000 who last bought 60 days ago is "vip", not "churn_risk", and one who
// owes money and holds 500 points is "receivable".
Segment segment_of(double spend, int64_t invoices, int64_t recency, double balance, double points) {
    if (spend >= 5000 || invoices >= 20) return {"vip", "عرض VIP + مضاعفة نقاط الولاء"};
    // The invoice test matters because the caller passes recency 999 when it has no purchase date.
    // Without it, customers with no posted sale in the window would land here instead of falling
    // through to the balance and points rules.
    if (recency >= 45 && invoices >= 1) return {"churn_risk", "حملة استرجاع عميل (خصم محدود + متابعة واتساب)"};
    if (balance > 0) return {"receivable", "رسالة تحصيل مؤدبة مع خطة سداد"};
    if (points > 100) return {"loyalty_ready", "دعوة لاستبدال النقاط بعملية شراء فورية"};
    return {"regular", "إرسال عرض مخصص 5%"};
}

}  // namespace

Json get_crm_ai_growth_actions(Database& db, int days, int64_t limit) {
    days = std::clamp(days, 30, 365);
    limit = std::clamp<int64_t>(limit, 10, 200);
    using analytics::base;
    // The LEFT JOIN keeps active customers with no sale in the window, with 0 invoices, 0 spend
    // and a null last_purchase. The window's start is bound first because its placeholder sits in
    // the subquery, ahead of the LIMIT.
    Json rows = db.get_connection().query(
        "SELECT c.id, c.name, c.phone, COALESCE(c.balance, 0) AS balance, COALESCE(c.loyalty_points, 0) AS points, "
        "COALESCE(s.invoices, 0) AS invoices, COALESCE(s.spend, 0) AS spend, s.last_purchase FROM customers c LEFT "
        "JOIN (SELECT i.customer_id, COUNT(*) AS invoices, TOTAL(" + base("i.total") +
            ") AS spend, MAX(DATE(i.created_at, 'localtime')) AS last_purchase FROM invoices i WHERE " +
            analytics::kPostedSale +
            " AND DATE(i.created_at, 'localtime') >= ? GROUP BY i.customer_id) s ON s.customer_id = c.id WHERE "
            "c.is_active = 1 ORDER BY spend DESC, c.id LIMIT ?",
        Json::array({window_start(days), 3 * limit}));
    Json actions = Json::array();
    for (const Json& row : rows) {
        if (static_cast<int64_t>(actions.size()) >= limit) break;
        std::optional<int64_t> since = days_since(text_at(row, "last_purchase"));
        // 999 marks a missing or unreadable date and goes out as a null recency_days below. Real
        // values stay clear of it because last_purchase lies inside a window of at most 365 days.
        int64_t recency = since.value_or(999);
        int64_t invoices = row["invoices"];
        double spend = number_at(row, "spend"), balance = number_at(row, "balance");
        double points = number_at(row, "points");
        Segment segment = segment_of(spend, invoices, recency, balance, points);
        actions.push_back({{"customer_id", row["id"]},
                           {"name", row["name"]},
                           {"phone", row["phone"]},
                           {"segment", segment.key},
                           {"recency_days", recency == 999 ? Json(nullptr) : Json(recency)},
                           {"spend", round_money(spend)},
                           {"invoice_count", invoices},
                           {"balance", round_money(balance)},
                           {"loyalty_points", points},
                           {"recommended_action", segment.action}});
    }
    return actions;
}

}  // namespace orvessa::insights
