// The accounting copilot: the period's statements, the books' integrity and the cash forecast read together
// into a health score out of 100, its alerts, an action plan and an owner's summary in both languages.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/accounting/statements.hpp"
#include "store/accounting/trial_balance.hpp"
#include "store/analytics/analytics.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/insights/insight_support.hpp"
#include "store/insights/insights.hpp"
#include "store/parties/party_reports.hpp"

namespace orvessa::insights {

namespace {

// Gathers the integrity report, sales, tax, income statement, cumulative trial balance, party
// balances and a 30-day cash forecast, and turns them into one JSON document. compute_copilot does
// the work in a fixed order: read the reports, pull out the few figures that matter, raise alerts,
// write the plan, then score. The score picks a Status, and the status and percentages feed the
// owner's summary and today's focus list. The small helpers above it only shape rows or do
// arithmetic and keep no state. The public entry limits the day count and hands compute_copilot to
// the memoising helper.
struct Status {
    const char* key;
    const char* english;
    const char* arabic;
};

// Bands are tested from the top down and each lower bound is inclusive: 85 is excellent, 84 and 65
// are watch, 64 is critical. The order matters, since a score of 90 would also pass the second
// test.
Status status_of(int64_t score) {
    if (score >= 85) return {"excellent", "Excellent", "ممتاز"};
    if (score >= 65) return {"watch", "Watch", "مراقبة"};
    return {"critical", "Critical", "حرج"};
}

// Report figures are read as numbers and cast, so a fraction would be cut off, not rounded.
int64_t count_of(const Json& report, const char* key) { return static_cast<int64_t>(number_at(report, key)); }

// A zero whole gives 0 instead of a division by zero, so a period with no revenue shows 0% for
// each ratio. For example, 4,500 of 10,000 gives 45.
double percent_of(double part, double whole) { return whole != 0 ? round_money(part / whole * 100.0) : 0.0; }

// Titles are fixed literals, while the details are built strings because they carry figures. Both
// languages travel in each row, unlike alert below, whose callers pass Arabic text only.
Json focus(const char* priority, const char* title_en, const char* title_ar, const std::string& details_en,
           const std::string& details_ar) {
    return {{"priority", priority},
            {"title_en", title_en},
            {"title_ar", title_ar},
            {"details_en", details_en},
            {"details_ar", details_ar}};
}

Json alert(const char* severity, const char* title, const std::string& details) {
    return {{"severity", severity}, {"title", title}, {"details", details}};
}

// The accounts with the largest cumulative balances, debit-positive.
Json largest_balances(const Json& trial_balance) {
    // The rows are copied because the trial balance is read-only here, and its own order must
    // survive for the other uses.
    std::vector<Json> rows(trial_balance.begin(), trial_balance.end());
    // Ranking uses the size without the sign, so a credit balance of -9,000 comes before a debit
    // of 5,000. The sign is kept in the balance that is returned.
    auto size = [](const Json& row) { return std::fabs(number_at(row, "closing_net")); };
    // A stable sort keeps accounts of equal size in trial balance order, so the cut at twenty
    // picks the same accounts on each run over the same data.
    std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) { return size(a) > size(b); });
    Json top = Json::array();
    for (const Json& row : rows) {
        if (top.size() >= 20) break;
        top.push_back({{"id", row["id"]},
                       {"code", row["code"]},
                       {"name", row["name"]},
                       {"account_type", row["account_type"]},
                       {"balance", round_money(number_at(row, "closing_net"))}});
    }
    return top;
}

// A fixed table in both languages; no figure of the period changes it.
Json accountant_functions_map() {
    auto row = [](const char* function_en, const char* function_ar, const char* source) {
        return Json{{"function_en", function_en}, {"function_ar", function_ar}, {"source", source}};
    };
    return Json::array({row("Journal review", "مراجعة القيود", "integrity"),
                        row("Tax reconciliation", "مطابقة الضريبة", "tax_summary"),
                        row("Receivables follow-up", "متابعة الذمم المدينة", "receivables"),
                        row("Liquidity planning", "تخطيط السيولة", "cash_forecast"),
                        row("Statements and closing", "القوائم المالية والإقفال", "trial_balance")});
}

// This text describes the deductions made in compute_copilot. It is not built from them, so
// adding, removing or changing the nature of a deduction there means editing both languages here.
Json explanation() {
    return {{"en",
             "The score starts at 100 and drops for unbalanced entries, posted invoices without a journal entry, a "
             "gap in the accounting equation, a net loss and receivables high against sales."},
            {"ar",
             "يبدأ التقييم من 100 وينخفض بسبب القيود غير المتوازنة، والفواتير المرحّلة بدون قيد، وفجوة المعادلة "
             "المحاسبية، وصافي الخسارة، وارتفاع الذمم المدينة مقارنة بالمبيعات."}};
}

// Expects days already limited by the public entry. Some inputs cover only the window while others
// cover the whole books: sales, tax and income follow start and end, but the integrity report and
// the party totals are asked for without dates.
Json compute_copilot(Database& db, int days) {
    const std::string start = window_start(days);
    const std::string end = day_after_today(0);
    Json integrity = get_accounting_integrity_report(db);
    Json sales = analytics::get_sales_summary(db, start, end, std::nullopt);
    Json tax = get_period_tax_summary(db, start, end);
    Json income = get_income_statement(db, start, end);
    // No start date is given, so balances accumulate up to the end date, as a balance sheet needs.
    // The same result feeds largest_balances later, so the sheet and the top accounts rest on the
    // same figures.
    Json cumulative = get_trial_balance(db, std::nullopt, end);
    Json balance_sheet = balance_sheet_from_trial_balance(cumulative);
    double receivables = get_total_receivables(db);
    double payables = get_total_payables(db);
    // The horizon stays at 30 days whatever the period, and the history is at least 90 days, so a
    // 7-day view still forecasts from a longer record. The summary is copied out before the
    // temporary report is destroyed.
    Json cash = get_autonomous_cashflow_commander(db, 30, std::max(90, days), 8)["summary"];

    int64_t unbalanced = count_of(integrity, "unbalanced_entries");
    int64_t unlinked = count_of(integrity, "posted_invoices_without_journal");
    int64_t mismatched = count_of(integrity, "invoice_math_mismatch");
    double revenue = number_at(income, "revenue");
    double net_profit = number_at(income, "net_profit");
    // Rounded once here, so the alert, the plan, the score and the balance sheet all use the same
    // gap.
    double gap = round_money(number_at(balance_sheet, "difference"));
    double net_tax = round_money(number_at(tax, "net_tax"));
    double lowest = number_at(cash, "projected_min_balance");
    int64_t critical_days = count_of(cash, "critical_days_count");

    Json alerts = Json::array();
    if (unbalanced > 0)
        alerts.push_back(alert("high", "قيود غير متوازنة", std::to_string(unbalanced) + " قيد مدينه لا يساوي دائنه."));
    if (unlinked > 0)
        alerts.push_back(alert("high", "فواتير مرحّلة بدون قيد", std::to_string(unlinked) + " فاتورة مرحّلة بلا قيد يومية."));
    // A difference of up to one unit of money either way is tolerated. The score applies the same
    // limit further down, so the alert and its 12-point deduction appear together and must be
    // changed together.
    if (std::fabs(gap) > 1)
        alerts.push_back(alert("high", "فجوة في المعادلة المحاسبية",
                               "الأصول لا تساوي الخصوم وحقوق الملكية بفارق " + fixed(gap, 2) + "."));
    // The absolute value lets a negative net tax raise the alert too. This alert and the invoice
    // mismatch below are for information: neither lowers the score.
    if (std::fabs(net_tax) >= 0.01)
        alerts.push_back(alert("medium", "صافي ضريبة مستحق", "صافي الضريبة للفترة " + fixed(net_tax, 2) + "."));
    if (mismatched > 0)
        alerts.push_back(alert("medium", "فواتير بحسابات غير متطابقة",
                               std::to_string(mismatched) + " فاتورة لا يطابق إجماليها بنودها."));

    // The six steps are written every time, even when a count or amount is zero, so their
    // numbering never shifts.
    Json action_plan = Json::array({
        "1) مراجعة " + std::to_string(unbalanced) + " قيد غير متوازن وتصحيحه.",
        "2) ربط " + std::to_string(unlinked) + " فاتورة مرحّلة بقيودها.",
        "3) معالجة فجوة المعادلة المحاسبية (" + fixed(gap, 2) + ").",
        "4) مطابقة صافي الضريبة للفترة (" + fixed(net_tax, 2) + ").",
        "5) متابعة تحصيل الذمم المدينة (" + fixed(receivables, 2) + ") وسداد الموردين (" + fixed(payables, 2) + ").",
        "6) مراقبة السيولة: أدنى رصيد متوقع خلال 30 يوماً " + fixed(lowest, 2) + ".",
    });

    // Both deductions are capped so that one kind of error can't use up the whole score. With 3
    // unbalanced entries and 20 unlinked invoices it is 100 - 15 - 25 = 60, because the 40 points
    // for the invoices stop at 25.
    int64_t score = 100 - std::min<int64_t>(25, 5 * unbalanced) - std::min<int64_t>(25, 2 * unlinked);
    if (std::fabs(gap) > 1) score -= 12;
    if (net_profit < 0) score -= 10;
    // Only one tier applies, so the higher limit must be tested first. On revenue of 10,000,
    // receivables of 5,000 cost 4 points and 7,500 cost 8. Multiplying the revenue instead of
    // dividing by it needs no guard for zero.
    if (receivables > 0.70 * revenue)
        score -= 8;
    else if (receivables > 0.45 * revenue)
        score -= 4;
    // With counts of zero or more, the deductions add up to 80 at most, so the score bottoms out
    // at 20. The clamp keeps the range if weights are added or raised.
    score = std::clamp<int64_t>(score, 0, 100);
    Status status = status_of(score);

    double margin = percent_of(net_profit, revenue);
    double receivable_pct = percent_of(receivables, revenue);
    double payable_pct = percent_of(payables, revenue);

    // Rows stay in the order of these tests, not of their priority: the high liquidity row comes
    // after the medium collections row.
    Json focus_today = Json::array();
    if (unbalanced > 0)
        focus_today.push_back(focus("high", "Fix unbalanced journal entries", "تصحيح القيود غير المتوازنة",
                                    std::to_string(unbalanced) + " entries do not balance.",
                                    std::to_string(unbalanced) + " قيد غير متوازن."));
    if (unlinked > 0)
        focus_today.push_back(focus("high", "Link posted invoices with journals", "ربط الفواتير المرحّلة بالقيود",
                                    std::to_string(unlinked) + " posted invoices have no journal entry.",
                                    std::to_string(unlinked) + " فاتورة مرحّلة بلا قيد."));
    if (receivable_pct > 45)
        focus_today.push_back(focus("medium", "Accelerate customer collections", "تسريع تحصيل الذمم",
                                    "Receivables are " + fixed(receivable_pct, 2) + "% of sales.",
                                    "الذمم المدينة " + fixed(receivable_pct, 2) + "% من المبيعات."));
    // A forecast below zero adds a task here but takes nothing off the score, so an excellent
    // status can stand beside an urgent liquidity plan.
    if (lowest < 0)
        focus_today.push_back(focus("high", "Urgent liquidity plan", "خطة سيولة عاجلة",
                                    "Cash is projected to fall to " + fixed(lowest, 2) + " within 30 days.",
                                    "يتوقع انخفاض النقدية إلى " + fixed(lowest, 2) + " خلال 30 يوماً."));
    // Must stay the last test, as it fills the list only when nothing above did; the list is
    // therefore never empty.
    if (focus_today.empty())
        focus_today.push_back(focus("low", "Keep current performance", "المحافظة على الأداء الحالي",
                                    "No urgent accounting task today.", "لا توجد مهام محاسبية عاجلة اليوم."));

    std::string summary_en = std::string("Overall status: ") + status.english + " (" + std::to_string(score) +
                             "/100). Operating margin " + fixed(margin, 2) + "%, receivables/sales " +
                             fixed(receivable_pct, 2) + "%, payables/sales " + fixed(payable_pct, 2) + "%.";
    std::string summary_ar = std::string("الحالة العامة: ") + status.arabic + " (" + std::to_string(score) +
                             "/100). هامش التشغيل " + fixed(margin, 2) + "%، الذمم المدينة/المبيعات " +
                             fixed(receivable_pct, 2) + "%، الذمم الدائنة/المبيعات " + fixed(payable_pct, 2) + "%.";

    // The keys ending in 30d match the 30-day horizon passed to the cash forecast above; changing
    // one means changing the other.
    Json owner_view = {{"score", score},
                       {"status", status.key},
                       {"status_en", status.english},
                       {"status_ar", status.arabic},
                       {"operating_margin_pct", margin},
                       {"receivable_vs_sales_pct", receivable_pct},
                       {"payable_vs_sales_pct", payable_pct},
                       {"projected_min_balance_30d", round_money(lowest)},
                       {"critical_days_count_30d", critical_days},
                       {"summary_en", summary_en},
                       {"summary_ar", summary_ar},
                       {"focus_today", focus_today}};

    // Cutting the date to ten characters drops any time part, so entries made during the end day
    // still fall inside the range. The id settles the order of entries with equal dates.
    Json recent = db.get_connection().query(
        "SELECT id, entry_number, entry_date, description, total_debit, total_credit FROM journal_entries WHERE "
        "SUBSTR(entry_date, 1, 10) BETWEEN ? AND ? ORDER BY entry_date DESC, id DESC LIMIT 12",
        Json::array({start, end}));

    // Has to come before the return, which copies the balance sheet into the result.
    balance_sheet["equation_gap"] = gap;
    return {{"period", {{"start_date", start}, {"end_date", end}, {"days", days}}},
            {"integrity", integrity},
            {"sales_summary", sales},
            {"tax_summary", tax},
            {"income_statement", income},
            {"balance_sheet", balance_sheet},
            {"receivables", round_money(receivables)},
            {"payables", round_money(payables)},
            {"alerts", alerts},
            {"action_plan", action_plan},
            {"owner_view", owner_view},
            {"accountant_functions_map", accountant_functions_map()},
            {"trial_balance_top", largest_balances(cumulative)},
            {"recent_entries", recent},
            {"explanation", explanation()}};
}

}  // namespace

// The limits apply before memoising, so requests for 1 day and for 7 days ask for the same result.
Json get_accounting_ai_copilot(Database& db, int days) {
    days = std::clamp(days, 7, 365);
    return memoised_per_days(db, "get_accounting_ai_copilot", days, compute_copilot);
}

}  // namespace orvessa::insights
