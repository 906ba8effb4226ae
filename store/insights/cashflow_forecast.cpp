// The cash forecast: the average day of the recent cash book carried forward from today's balance, with the
// customers to collect from and the suppliers to pay first.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/cash/cash_book.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/insights/insight_support.hpp"
#include "store/insights/insights.hpp"
#include "store/parties/party_reports.hpp"

namespace orvessa::insights {

namespace {

// Projects the cash balance by repeating one average day. daily_averages condenses the recent cash
// book into a DailyAverages, and the public method walks forward from today's balance with it,
// each day opening on the previous close. That walk yields the lowest balance and the number of
// days below zero, which decide the urgency of the suggested actions. The customers and suppliers
// named in those actions come from priorities, which reads current balances and takes no part in
// the projection.
struct DailyAverages {
    // Both amounts hold sums while the rows are read and become averages only after the division
    // at the end of daily_averages.
    double in = 0;
    double out = 0;
    int64_t days = 0;  // days of the window with any cash movement
};

DailyAverages daily_averages(Connection& connection, int history_days) {
    // TOTAL gives 0.0 where a day has no movement of one kind, while SUM would give null and the
    // reads as double below would fail. Grouping by local date keeps a late evening sale on the
    // day the shop saw it.
    Json rows = connection.query(
        "SELECT DATE(created_at, 'localtime') AS day, TOTAL(CASE WHEN transaction_type = 'in' THEN amount END) AS "
        "cash_in, TOTAL(CASE WHEN transaction_type = 'out' THEN amount END) AS cash_out FROM cash_transactions WHERE "
        "DATE(created_at, 'localtime') >= ? GROUP BY day",
        Json::array({window_start(history_days)}));
    DailyAverages averages;
    averages.days = static_cast<int64_t>(rows.size());
    for (const Json& row : rows) {
        averages.in += row["cash_in"].get<double>();
        averages.out += row["cash_out"].get<double>();
    }
    // The divisor is the number of days with movements, not the length of the window: 900 received
    // over 3 active days in a 30-day window averages 300, not 30. With no rows the divisor is 1
    // and both averages stay 0.
    double divisor = static_cast<double>(std::max<int64_t>(1, averages.days));
    averages.in /= divisor;
    averages.out /= divisor;
    return averages;
}

// Active parties owing or owed, largest balance first, each with the share suggested for today.
Json priorities(Connection& connection, const char* table, const char* id_name, const char* share_name, double share,
                int64_t limit) {
    // A table name can't be a bound parameter, so it is joined into the text; both callers pass a
    // literal, and it must stay that way. The id breaks ties between equal balances.
    Json rows = connection.query(std::string("SELECT id, name, phone, balance FROM ") + table +
                                     " WHERE is_active = 1 AND balance > 0 ORDER BY balance DESC, id LIMIT ?",
                                 Json::array({limit}));
    Json result = Json::array();
    for (const Json& row : rows) {
        double balance = row["balance"].get<double>();
        // A balance of 1,000 gives a suggested 400 at the customers' share of 0.40 and 300 at the
        // suppliers' 0.30. The key names come from the caller, so one function serves both lists.
        result.push_back({{id_name, row["id"]},
                          {"name", row["name"]},
                          {"phone", row["phone"]},
                          {"balance", round_money(balance)},
                          {share_name, round_money(balance * share)}});
    }
    return result;
}

Json action(const char* priority, const std::string& title, const std::string& details) {
    return {{"priority", priority}, {"title", title}, {"details", details}};
}

}  // namespace

Json get_autonomous_cashflow_commander(Database& db, int days_ahead, int history_days, int64_t priority_limit) {
    // Out-of-range arguments are pulled to the nearest limit, not refused, so the forecast has at
    // least 7 rows.
    days_ahead = std::clamp(days_ahead, 7, 90);
    history_days = std::clamp(history_days, 30, 365);
    priority_limit = std::clamp<int64_t>(priority_limit, 3, 20);
    Connection& connection = db.get_connection();

    DailyAverages averages = daily_averages(connection, history_days);
    // The rounded averages drive the balance, so each row adds up from the figures it shows. The
    // risk limits use the unrounded outflow.
    double predicted_in = round_money(averages.in);
    double predicted_out = round_money(averages.out);
    double current = get_cash_balance(db);
    double opening = current;
    double lowest = current;
    int64_t critical_days = 0;
    Json forecast = Json::array();
    for (int day = 1; day <= days_ahead; ++day) {
        double net = predicted_in - predicted_out;
        double closing = round_money(opening + net);
        // The reserve limit is three average days of outflow. At 200 a day, a close of 599 is
        // medium, 600 is low and anything below zero is high.
        const char* risk = closing < 0 ? "high" : closing < 3 * averages.out ? "medium" : "low";
        critical_days += closing < 0;
        // The first close replaces the starting value, so today's balance is left out of the
        // minimum: with 100 today and a net of 50 a day, the lowest is 150.
        lowest = day == 1 ? closing : std::min(lowest, closing);
        forecast.push_back({{"date", day_after_today(day)},
                            {"opening_balance", round_money(opening)},
                            {"predicted_in", predicted_in},
                            {"predicted_out", predicted_out},
                            {"predicted_net", round_money(net)},
                            {"closing_balance", closing},
                            {"risk", risk}});
        // Carries the rounded close forward, so each opening equals the close shown in the row
        // before.
        opening = closing;
    }

    Json collections = priorities(connection, "customers", "customer_id", "suggested_collection", 0.40, priority_limit);
    Json payments = priorities(connection, "suppliers", "supplier_id", "suggested_payment", 0.30, priority_limit);

    Json actions = Json::array();
    // A deficit and a thin reserve exclude each other, so at most one of these two actions
    // appears.
    if (lowest < 0)
        actions.push_back(action("high", "عجز نقدي متوقع",
                                 "الرصيد المتوقع ينخفض إلى " + fixed(lowest, 2) + " خلال " +
                                     std::to_string(days_ahead) + " يوماً (" + std::to_string(critical_days) +
                                     " يوم حرج)."));
    else if (lowest < 3 * averages.out)
        actions.push_back(action("medium", "احتياطي نقدي منخفض",
                                 "أدنى رصيد متوقع " + fixed(lowest, 2) + " أقل من مصروف ثلاثة أيام (" +
                                     fixed(3 * averages.out, 2) + ")."));
    // The list is sorted by balance, so its first row is the largest debtor. Collecting turns
    // urgent only when a deficit is forecast.
    if (!collections.empty())
        actions.push_back(action(lowest < 0 ? "high" : "medium", "أولوية تحصيل",
                                 "تحصيل " + fixed(number_at(collections[0], "suggested_collection"), 2) + " من " +
                                     text_at(collections[0], "name") + "."));
    if (!payments.empty())
        actions.push_back(action("medium", "أولوية سداد للموردين",
                                 "سداد " + fixed(number_at(payments[0], "suggested_payment"), 2) + " إلى " +
                                     text_at(payments[0], "name") + "."));

    // The accounting copilot reads projected_min_balance and critical_days_count from here by
    // name, and the executive view passes the whole summary on, so these keys can't be renamed
    // alone.
    Json summary = {{"current_cash_balance", round_money(current)},
                    {"avg_daily_in", predicted_in},
                    {"avg_daily_out", predicted_out},
                    {"projected_min_balance", round_money(lowest)},
                    {"critical_days_count", critical_days},
                    {"total_receivables", round_money(get_total_receivables(db))},
                    {"total_payables", round_money(get_total_payables(db))}};
    // history_points tells how many active days the averages rest on; at 0 the forecast is a flat
    // line at today's balance.
    return {{"summary", summary},
            {"forecast", forecast},
            {"collection_priorities", collections},
            {"payment_priorities", payments},
            {"actions", actions},
            {"history_points", averages.days}};
}

}  // namespace orvessa::insights
