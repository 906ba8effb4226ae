// The assistant's readings of the business: balances, sales, and the analyses of the insight operations.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "ai/action_context.hpp"
#include "ai/actions.hpp"
#include "ai/assistant_text.hpp"
#include "store/core/clock.hpp"
#include "store/core/errors.hpp"
#include "store/core/row_values.hpp"
#include "store/core/text.hpp"

namespace orvessa::ai {

namespace {


// Answers the assistant's business questions by calling store operations as the acting user and
// condensing each result into one sentence in English or Arabic, with the rows or figures behind
// it as data. run_analysis_action picks the handler by exact action name. Handlers share no state:
// they read loosely typed arguments with defaults, fetch through the context, reduce list answers
// with rows_of and return an action_result. Pricing and period close can also change data; they
// fetch their reading first, then refuse with `requires_approval` if a change was requested
// without approval.
Json first_rows(const Json& rows, size_t count) {
    Json kept = Json::array();
    for (const Json& row : rows) {
        if (kept.size() >= count) break;
        kept.push_back(row);
    }
    return kept;
}

// Covers just the rows passed in, so after a limit the total describes the kept rows and not the
// whole table.
double sum_of(const Json& rows, const char* column) {
    double total = 0;
    for (const Json& row : rows) total += number_of(row, column);
    return total;
}

size_t limit_of(const Json& args, double fallback) {
    // Clamping happens while the value is still a double, because converting a negative double to
    // size_t is undefined. So -5 becomes 1, 2.9 becomes 2 and 9999 becomes 500.
    return static_cast<size_t>(std::clamp(arg_number(args, "limit", fallback), 1.0, 500.0));
}

std::string count_text(size_t n) { return std::to_string(n); }

Json customer_account(const ActionContext& c, const Json& args) {
    // Trimming first makes a name of spaces count as missing, so the store isn't searched with a
    // blank text.
    std::string name = trim_text(arg_text(args, "customer_name"));
    if (name.empty()) throw UserError("customer_name_required", c.say("Customer name is required.", "اسم العميل مطلوب."),
                                      "Customer name is required.");
    // Asks for up to ten matches but reports the first one, so the store's order decides which
    // customer is meant when several names match.
    Json rows = rows_of(c.call("get_customers_for_list", Json{{"search_text", name}, {"limit", 10}}));
    if (rows.empty()) throw UserError("customer_not_found", c.say("Customer not found.", "العميل غير موجود."), "Customer not found.");
    // A reference into `rows`, which must stay alive and unchanged until the answer is built.
    const Json& row = rows[0];
    // Absent id and phone become null, so the data object has the same four keys for every
    // customer.
    Json data = {{"id", row.value("id", Json())}, {"name", row.value("name", Json(""))},
                 {"balance", number_of(row, "balance")}, {"phone", row.value("phone", Json())}};
    std::string balance = fixed(number_of(row, "balance"));
    return action_result(true, c.say("Customer balance " + text_of(row, "name") + ": " + balance,
                                     "رصيد العميل " + text_of(row, "name") + ": " + balance), data);
}

// The unnamed parameter keeps the signature the handler table needs; the period is a single day,
// with today as both start and end.
Json sales_summary(const ActionContext& c, const Json&) {
    Json summary = c.call("get_sales_summary", Json{{"start_date", today()}, {"end_date", today()}});
    std::string invoices = json_text(summary.value("total_invoices", Json(0)));
    std::string total = fixed(number_of(summary, "total_sales"));
    return action_result(true, c.say("Today summary: invoices " + invoices + ", total sales " + total + ".",
                                     "ملخص اليوم: الفواتير " + invoices + "، إجمالي المبيعات " + total + "."), summary);
}

Json banks_ai(const ActionContext& c, const Json& args) {
    // No limit is sent to this operation, so the list is cut here. The count and total in the
    // message therefore describe the kept rows: with 30 accounts and the default limit, 20 are
    // counted and summed.
    Json rows = first_rows(rows_of(c.call("get_bank_accounts", Json{{"active_only", false}})), limit_of(args, 20));
    std::string sum = fixed(sum_of(rows, "current_balance"));
    return action_result(true, c.say("There are " + count_text(rows.size()) + " bank accounts with total balances of " + sum + ".",
                                     "يوجد " + count_text(rows.size()) + " حسابات بنكية بإجمالي أرصدة " + sum + "."), rows);
}

Json bank_reconciliation_ai(const ActionContext& c, const Json& args) {
    Json rows = rows_of(c.call("get_bank_reconciliation_sessions", Json{{"limit", limit_of(args, 20)}}));
    double open = 0;
    // Only the sum leaves out posted sessions; the count in the message includes them. Differences
    // keep their sign and can offset each other: a posted 50 and unposted 20 and -5 read as 3
    // sessions and 15 in unposted differences.
    for (const Json& row : rows)
        if (text_of(row, "status") != "posted") open += number_of(row, "difference");
    std::string sum = fixed(open);
    return action_result(true, c.say("There are " + count_text(rows.size()) + " reconciliation sessions and " + sum + " in unposted differences.",
                                     "يوجد " + count_text(rows.size()) + " جلسات تسوية وفروقات غير مرحلة بقيمة " + sum + "."), rows);
}

Json vouchers_ai(const ActionContext& c, const Json& args) {
    Json rows = rows_of(c.call("get_financial_vouchers", Json{{"limit", limit_of(args, 20)}}));
    std::string sum = fixed(sum_of(rows, "amount"));
    return action_result(true, c.say("Found " + count_text(rows.size()) + " financial vouchers totaling " + sum + ".",
                                     "تم العثور على " + count_text(rows.size()) + " سندات مالية بإجمالي " + sum + "."), rows);
}

Json project_profitability_ai(const ActionContext& c, const Json& args) {
    std::string end = today();
    // The first eight characters of the date are the year and month with both dashes, so
    // "2031-05-17" yields a start of "2031-05-01". This relies on today() returning YYYY-MM-DD.
    Json rows = first_rows(rows_of(c.call("get_project_profitability_report",
                                          Json{{"start_date", end.substr(0, 8) + "01"}, {"end_date", end}})),
                           limit_of(args, 20));
    std::string sum = fixed(sum_of(rows, "net_profit"));
    return action_result(true, c.say("Current month project profitability: " + count_text(rows.size()) + " projects, net profit " + sum + ".",
                                     "ربحية المشاريع للشهر الحالي: " + count_text(rows.size()) + " مشاريع، صافي الربح " + sum + "."), rows);
}

Json stock_anomalies_ai(const ActionContext& c, const Json& args) {
    // The answer is used as a report object, not passed through rows_of, because the two counts
    // sit beside any rows. They are read from the report and default to 0, not counted here.
    Json report = c.call("get_stock_anomalies_report", Json{{"limit", limit_of(args, 25)}});
    std::string negative = json_text(report.value("negative_stock_count", Json(0)));
    std::string zero_cost = json_text(report.value("zero_cost_count", Json(0)));
    return action_result(true, c.say("Stock anomalies: " + negative + " negative-stock items and " + zero_cost + " zero-cost items.",
                                     "مشاكل المخزون: " + negative + " أصناف بمخزون سالب و" + zero_cost + " أصناف بتكلفة صفرية."), report);
}

Json aging_ai(const ActionContext& c, const Json& args) {
    // One limit serves both reports, so customers and suppliers are cut at the same length.
    size_t limit = limit_of(args, 20);
    Json customers = rows_of(c.call("get_customer_aging_report", Json{{"limit", limit}}));
    Json suppliers = rows_of(c.call("get_supplier_aging_report", Json{{"limit", limit}}));
    // Takes the first row as the top debtor or creditor, which depends on the order the report
    // comes in. The keys are tried in turn so one lambda can serve both reports; an empty report,
    // or a row with none of the keys, shows as "-".
    auto first_name = [](const Json& rows) {
        if (rows.empty()) return std::string("-");
        for (const char* key : {"name", "customer_name", "supplier_name"})
            if (rows[0].contains(key)) return text_of(rows[0], key);
        return std::string("-");
    };
    std::string customer = first_name(customers), supplier = first_name(suppliers);
    return action_result(true, c.say("Top customer aging: " + customer + ", top supplier aging: " + supplier + ".",
                                     "أعلى عميل في أعمار الديون: " + customer + "، أعلى مورد: " + supplier + "."),
                         Json{{"customers", customers}, {"suppliers", suppliers}});
}

Json reorder_brain(const ActionContext& c, const Json& args) {
    // The alert window is fixed at 5 days, whereas the sales period, the cover target and the
    // limit can come from the request.
    Json rows = rows_of(c.call("get_autonomous_replenishment_recommendations",
                               Json{{"days", arg_number(args, "days", 30)}, {"alert_within_days", 5},
                                    {"target_cover_days", arg_number(args, "target_cover_days", 14)}, {"limit", limit_of(args, 20)}}));
    size_t critical = 0;
    // Passes 999 as the fallback for a row without a stockout estimate, which keeps it out of the
    // critical count. A row at exactly 2 days is critical.
    for (const Json& row : rows)
        if (number_of(row, "days_to_stockout", 999) <= 2) ++critical;
    return action_result(true, c.say("Reorder plan ready: " + count_text(rows.size()) + " recommendations (" + count_text(critical) + " critical).",
                                     "خطة إعادة الطلب جاهزة: " + count_text(rows.size()) + " توصيات (" + count_text(critical) + " حرجة)."), rows);
}

Json dynamic_pricing(const ActionContext& c, const Json& args) {
    // Decisions are generated before the approval check, so a refused request still carries the
    // proposals a person needs to see before approving them.
    Json decisions = rows_of(c.call("generate_autonomous_profit_decisions",
                                    Json{{"days", arg_number(args, "days", 30)}, {"limit", limit_of(args, 20)}}));
    // The default of 0 means generate and apply nothing, which needs no approval. Text or odd
    // numbers from the model end up between 0 and 100.
    int apply_top = static_cast<int>(std::clamp(arg_number(args, "apply_top_n", 0), 0.0, 100.0));
    if (apply_top > 0 && !c.approval.approved) {
        Json result = action_result(false, c.say("Applying pricing decisions requires approval.", "تطبيق قرارات التسعير يتطلب موافقة."), decisions);
        // Set at the top level next to ok and message, so a caller can tell a missing approval
        // from an ordinary failure.
        result["requires_approval"] = true;
        return result;
    }
    int applied = 0;
    // Works down the list in the order the store returned it and stops at whichever runs out
    // first: asking for the top 5 of 3 decisions makes 3 attempts.
    for (int i = 0; i < apply_top && i < static_cast<int>(decisions.size()); ++i) {
        // The try sits inside the loop so one refused decision doesn't stop the rest. Other
        // exception types leave the handler, and decisions applied before that point are not
        // rolled back here.
        try {
            Json outcome = c.call("apply_ai_decision", Json{{"decision_id", decisions[static_cast<size_t>(i)].value("id", Json())},
                                                            {"user_id", opt_json(c.user.document_user_id())}});
            // Accepts either a bare boolean or an object with a `success` flag; an answer of
            // another shape counts as not applied.
            bool success = outcome.is_boolean() ? outcome.get<bool>()
                                                : outcome.is_object() && json_flag(outcome.value("success", Json(false)));
            if (success) ++applied;
        } catch (const UserError&) {
            // a decision the store refuses is simply not counted
        }
    }
    // The applied part is left out when the count is 0, so the message reads the same whether
    // nothing was requested or nothing succeeded.
    std::string en = "Generated " + count_text(decisions.size()) + " pricing decisions" + (applied > 0 ? " and applied " + std::to_string(applied) : "") + ".";
    std::string ar = "تم توليد " + count_text(decisions.size()) + " قرارات تسعير" + (applied > 0 ? " وتطبيق " + std::to_string(applied) : "") + ".";
    return action_result(true, c.say(en, ar), decisions);
}

Json fraud_guard(const ActionContext& c, const Json& args) {
    Json alerts = rows_of(c.call("get_fraud_leakage_alerts", Json{{"days", arg_number(args, "days", 30)}, {"limit", limit_of(args, 20)}}));
    // The high-severity count is a subset of the alerts already counted, so 7 alerts (2 high)
    // means 7 in total.
    size_t high = static_cast<size_t>(std::count_if(alerts.begin(), alerts.end(), [](const Json& a) { return text_of(a, "severity") == "high"; }));
    return action_result(true, c.say("Fraud guard: " + count_text(alerts.size()) + " alerts (" + count_text(high) + " high severity).",
                                     "حارس الاحتيال: " + count_text(alerts.size()) + " تنبيهات (" + count_text(high) + " عالية الخطورة)."), alerts);
}

Json cashflow_90d(const ActionContext& c, const Json& args) {
    double days = arg_number(args, "days_ahead", 90);
    Json plan = c.call("get_autonomous_cashflow_commander", Json{{"days_ahead", days}, {"history_days", arg_number(args, "history_days", 180)},
                                                                  {"priority_limit", arg_number(args, "priority_limit", 8)}});
    // value() throws on anything but an object, so the plan must be one; a missing summary becomes
    // an empty object.
    Json summary = plan.value("summary", Json::object());
    std::string minimum = fixed(number_of(summary, "projected_min_balance"));
    // The cast drops the fraction so the sentence says "90-day"; the store is still given the
    // number as it was read.
    std::string span = json_text(Json(static_cast<int64_t>(days)));
    return action_result(true, c.say(span + "-day cashflow: projected minimum balance " + minimum + ".",
                                     "التدفق النقدي لـ " + span + " يوماً: أدنى رصيد متوقع " + minimum + "."), plan);
}

Json period_close_ai(const ActionContext& c, const Json& args) {
    Json copilot = c.call("get_accounting_ai_copilot", Json{{"days", arg_number(args, "days", 30)}});
    // Reconciliation is opt-in: without the argument this action only reads.
    bool reconcile = args.contains("auto_reconcile") && json_flag(args["auto_reconcile"]);
    // The check comes after the reading and before the rebuild, so a refusal can return the
    // copilot data while nothing has been changed.
    if (reconcile && !c.approval.approved) {
        Json result = action_result(false, c.say("Auto reconciliation requires approval before execution.",
                                                 "التسوية التلقائية تتطلب موافقة قبل التنفيذ."), copilot);
        result["requires_approval"] = true;
        return result;
    }
    Json data = {{"copilot", copilot}};
    // Runs after the copilot reading was taken, so the alerts counted below describe the books
    // before the reconciliation, not after it. Its own outcome is returned beside them under
    // "reconciliation".
    if (reconcile)
        data["reconciliation"] = c.call("run_strict_rebuild_and_reconcile", Json{{"user_id", opt_json(c.user.document_user_id())}, {"tolerance", 0.01}});
    Json alerts = copilot.value("alerts", Json::array());
    // The default on the line above covers a missing key; this covers a value of another type,
    // which would otherwise give a misleading size.
    if (!alerts.is_array()) alerts = Json::array();
    // An alert may carry its grade under either key, and one match is enough; an alert with both
    // still counts once.
    size_t high = static_cast<size_t>(std::count_if(alerts.begin(), alerts.end(), [](const Json& a) {
        return text_of(a, "severity") == "high" || text_of(a, "level") == "high";
    }));
    return action_result(true, c.say("Period-close readiness: " + count_text(alerts.size()) + " alerts (" + count_text(high) + " high).",
                                     "جاهزية إقفال الفترة: " + count_text(alerts.size()) + " تنبيهات (" + count_text(high) + " عالية)."), data);
}

Json kitchen_optimizer(const ActionContext& c, const Json& args) {
    Json tickets = rows_of(c.call("get_kitchen_tickets", Json{{"status", nullptr}, {"limit", limit_of(args, 50)}}));
    Json by_status = Json::object();
    for (const Json& ticket : tickets) {
        std::string status = text_of(ticket, "status");
        // Tickets without a status join the "new" group. Statuses "new", "" and "ready" give
        // {"new": 2, "ready": 1}.
        if (status.empty()) status = "new";
        // value() supplies 0 the first time a status is seen, so groups needn't be prepared in
        // advance.
        by_status[status] = by_status.value(status, 0) + 1;
    }
    Json tables = rows_of(c.call("get_restaurant_tables", Json{{"active_only", true}}));
    size_t occupied = static_cast<size_t>(std::count_if(tables.begin(), tables.end(), [](const Json& t) { return text_of(t, "status") == "occupied"; }));
    // The total counts the tables returned for the active-only request, so the ratio leaves out
    // tables the store filtered away.
    std::string o = count_text(occupied), t = count_text(tables.size());
    return action_result(true, c.say("Kitchen ops: " + count_text(tickets.size()) + " tickets, occupied tables " + o + "/" + t + ".",
                                     "تشغيل المطبخ: " + count_text(tickets.size()) + " طلبات، الطاولات المشغولة " + o + "/" + t + "."),
                         Json{{"tickets_by_status", by_status}, {"occupied_tables", occupied}, {"tables", tables.size()}});
}

Json gift_cards(const ActionContext& c, const Json& args) {
    Json rows = rows_of(c.call("get_gift_cards", Json{{"limit", limit_of(args, 20)}}));
    // The balance is the sum over the returned cards, at most the requested limit, and not over
    // all cards issued.
    std::string sum = fixed(sum_of(rows, "balance"));
    return action_result(true, c.say("Gift cards: " + count_text(rows.size()) + " cards, total balance " + sum + ".",
                                     "بطاقات الهدايا: " + count_text(rows.size()) + " بطاقات، إجمالي الرصيد " + sum + "."), rows);
}

Json explain_business_health(const ActionContext& c, const Json& args) {
    // Keeps the period between a week and a year: a request for 3 days is read as 7. The clamped
    // value is what goes to the store and back in the data, so the answer shows the period really
    // used.
    double days = std::clamp(arg_number(args, "days", 30), 7.0, 365.0);
    Json copilot = c.call("get_accounting_ai_copilot", Json{{"days", static_cast<int64_t>(days)}});
    Json owner = copilot.value("owner_view", Json::object());
    const bool ar = c.settings.arabic();
    // The store supplies texts in both languages under separate keys, so the language has to be
    // chosen here for the status, and again below for titles and details.
    std::string status = text_of(owner, ar ? "status_ar" : "status_en");
    if (status.empty()) status = ar ? "مراقبة" : "Watch";
    std::string focus;
    Json items = owner.value("focus_today", Json::array());
    // Testing is_array inside the condition makes a wrongly typed focus list skip the loop. At
    // most three items are joined with " | ", and `focus` stays empty when there are none, which
    // selects the "no critical tasks" wording below.
    for (size_t i = 0; items.is_array() && i < items.size() && i < 3; ++i) {
        std::string item = text_of(items[i], ar ? "title_ar" : "title_en") + ": " + text_of(items[i], ar ? "details_ar" : "details_en");
        focus += (focus.empty() ? "" : " | ") + item;
    }
    std::string score = json_text(owner.value("score", Json(0)));
    std::string margin = fixed(number_of(owner, "operating_margin_pct"));
    std::string receivables = fixed(number_of(owner, "receivable_vs_sales_pct"));
    std::string liquidity = fixed(number_of(owner, "projected_min_balance_30d"));
    // Builds the sentence in the chosen language directly because its parts were already picked by
    // language, which say() could not do for them.
    std::string message =
        ar ? "القراءة التنفيذية: الحالة " + status + " (" + score + "/100). هامش التشغيل " + margin + "%، الذمم/المبيعات " + receivables +
                 "%، السيولة خلال 30 يوماً " + liquidity + ". تركيز اليوم: " + (focus.empty() ? "لا توجد مهام حرجة الآن." : focus)
           : "Executive reading: status " + status + " (" + score + "/100). Operating margin " + margin + "%, receivables/sales " +
                 receivables + "%, 30D liquidity " + liquidity + ". Today's focus: " + (focus.empty() ? "No critical tasks right now." : focus);
    // Returns just the owner view and the period, not the full copilot answer.
    return action_result(true, message, Json{{"days", static_cast<int64_t>(days)}, {"owner_view", owner}});
}

}  // namespace

// Returns nothing for a name not in the table, which lets the caller tell "not an analysis" from
// an analysis that failed; exceptions from a handler pass through unchanged.
std::optional<Json> run_analysis_action(const ActionContext& context, std::string_view action, const Json& args) {
    using Handler = Json (*)(const ActionContext&, const Json&);
    // Names here must match action_table exactly. An analysis needs an entry in both: the table
    // gives it its permission, and this list makes it runnable.
    static const std::pair<std::string_view, Handler> kHandlers[] = {
        {"customer_account", customer_account},
        {"sales_summary", sales_summary},
        {"banks_ai", banks_ai},
        {"bank_reconciliation_ai", bank_reconciliation_ai},
        {"vouchers_ai", vouchers_ai},
        {"project_profitability_ai", project_profitability_ai},
        {"stock_anomalies_ai", stock_anomalies_ai},
        {"aging_ai", aging_ai},
        {"reorder_brain", reorder_brain},
        {"dynamic_pricing", dynamic_pricing},
        {"fraud_guard", fraud_guard},
        {"cashflow_90d", cashflow_90d},
        {"period_close_ai", period_close_ai},
        {"kitchen_optimizer", kitchen_optimizer},
        {"gift_cards", gift_cards},
        {"explain_business_health", explain_business_health},
    };
    for (const auto& [name, handler] : kHandlers)
        if (name == action) return handler(context, args);
    return std::nullopt;
}

}  // namespace orvessa::ai
