/*
 * Gathers the day's figures from the store into one JSON object, then turns parts of that object
 * into amounts and bilingual wording. read_dashboard() does all the store access; the other
 * functions work only on the values handed to them, so the page can be reworded in another
 * language without a new read. They tolerate missing fields by falling back to 0, a dash or a
 * default word, which means that a caller wanting to tell a refused figure from a real zero must
 * test for null first.
 */
#include "ui/dashboard/dashboard_figures.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "store/core/errors.hpp"
#include "store/core/store.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::dashboard {

namespace {

// Strings come back without JSON quotes and integers as plain digits, while other types fall back
// to their JSON text. A missing key, a null or a row that is no object gives an empty string,
// which callers replace with their own default.
std::string text_of(const Json& row, const char* key) {
    if (!row.is_object()) return {};
    auto found = row.find(key);
    if (found == row.end() || found->is_null()) return {};
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number_integer()) return std::to_string(found->get<int64_t>());
    return found->dump();
}

// Only real JSON numbers count; a number held in a string gives 0.
double number_of(const Json& row, const char* key) {
    if (!row.is_object()) return 0;
    auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

QString money(double amount) { return qs(devices::format_currency(amount)); }

}  // namespace

// Operations run one after another in table order, on the calling thread. A normal return holds
// every key of the table, with null for each refused read, so readers can look keys up without
// treating refusal as a missing key.
Json read_dashboard(Store& store, const Actor& actor, const std::string& today) {
    struct Read {
        const char* key;
        const char* operation;
        Json args;
        Json kwargs;
    };
    // The first eight characters are the year and month with both hyphens, so YYYY-MM-17 becomes
    // YYYY-MM-01. This relies on the zero-padded form of today.
    const std::string month_start = today.substr(0, 8) + "01";
    const Read reads[] = {
        {"summary", "get_sales_summary", Json::array({today, today}), nullptr},
        {"low_stock", "get_low_stock_products", nullptr, {{"limit", 5}}},
        {"top_products", "get_top_products", nullptr, {{"limit", 5}, {"start_date", today}, {"end_date", today}}},
        {"tax_rate", "get_setting", Json::array({"tax_rate", "0"}), nullptr},
        {"receivables", "get_total_receivables", nullptr, nullptr},
        {"payables", "get_total_payables", nullptr, nullptr},
        {"health", "get_accounting_live_health", nullptr, nullptr},
        {"executive", "get_executive_command_center", nullptr, {{"days", 30}}},
        {"checks", "get_upcoming_checks", nullptr, {{"days_ahead", 1}, {"only_pending", true}}},
        {"expiring", "get_expiring_products", Json::array({30}), {{"limit", 5}}},
        {"week", "get_daily_net_sales", nullptr, {{"days", 7}}},
        {"expenses", "get_expenses_by_category", Json::array({month_start, today}), nullptr},
    };
    Json figures = Json::object();
    for (const Read& read : reads) {
        try {
            // The try block sits inside the loop so that one refusal costs one figure. Exceptions
            // other than UserError are not caught and end the whole read.
            figures[read.key] = store.call(actor, read.operation, read.args, read.kwargs);
        } catch (const UserError&) {
            // A figure the user may not read (or the store refused) stays empty; the rest still shows.
            figures[read.key] = nullptr;
        }
    }
    return figures;
}

// The rate only decides whether tax is shown; the amount itself is total_tax from the summary. The
// argument must be an object, because value() throws on a null one.
double tax_figure(const Json& figures) {
    const Json& rate = figures.value("tax_rate", Json());
    double value = 0;
    if (rate.is_number()) value = rate.get<double>();
    if (rate.is_string()) {
        try {
            // The setting may arrive as text. stod reads a leading number, so "14%" gives 14,
            // while "abc" throws and ends up as 0.
            value = std::stod(rate.get<std::string>());
        } catch (...) {
            value = 0;  // unreadable counts as 0
        }
    }
    // Text such as "nan" parses without throwing, so the finite test is needed as well.
    if (value == 0 || !std::isfinite(value)) return 0;
    return number_of(figures.value("summary", Json()), "total_tax");
}

// The status alone picks the word and colour, and the count never changes them. Counts of 2, 1, 0
// and 3 with status "critical" read "Critical (6)". Anything but "ok" or "critical" reads as a
// warning, including null health, so the card tests for null itself.
HealthReading health_reading(const Json& health) {
    const ThemeColours& colours = theme_colours();
    HealthReading reading;
    const Json& integrity = health.is_object() ? health.value("integrity", Json::object()) : Json::object();
    reading.issues = static_cast<long long>(number_of(integrity, "unbalanced_entries") +
                                            number_of(integrity, "posted_invoices_without_journal") +
                                            number_of(integrity, "returns_without_journal") +
                                            number_of(health, "abnormal_accounts_count"));
    std::string status = text_of(health, "status");
    if (status == "ok") {
        reading.text = pair_text("سليم", "Healthy");
        reading.colour = colours.success;
    } else if (status == "critical") {
        reading.text = pair_text("حرج", "Critical");
        reading.colour = colours.danger;
    } else {
        reading.text = pair_text("تحذير", "Warning");
        reading.colour = colours.warning;
    }
    reading.text += QString(" (%1)").arg(reading.issues);
    return reading;
}

// Always returns three lines, even for null input, where the status reads "watch" and the numbers
// are 0.
std::vector<QString> management_lines(const Json& executive) {
    const Json& governance = executive.is_object() ? executive.value("governance", Json::object()) : Json::object();
    const Json& cash = executive.is_object() ? executive.value("cashflow_summary", Json::object()) : Json::object();
    std::string status = text_of(governance, "status");
    if (status.empty()) status = "watch";
    // Counts the rows of a list in the executive figure; a missing or non-list value counts as 0.
    auto count = [&](const char* key) {
        const Json& rows = executive.is_object() ? executive.value(key, Json::array()) : Json::array();
        return QString::number(rows.is_array() ? rows.size() : 0);
    };
    QString high = QString::number(static_cast<long long>(number_of(governance, "high_risk_alerts")));
    return {pair_text("1) الوضع المحاسبي: ", "1) Accounting status: ") + qs(status) +
                pair_text(" | تنبيهات عالية: ", " | High alerts: ") + high,
            pair_text("2) السيولة المتوقعة (30 يوم): ", "2) Projected liquidity (30 days): ") +
                money(number_of(cash, "projected_min_balance")),
            pair_text("3) مخاطر طلب/مخزون: ", "3) Demand/stock risks: ") + count("demand_risks_top") +
                pair_text(" | فرص نمو CRM: ", " | CRM growth actions: ") + count("crm_actions_top")};
}

// An empty result tells the view to leave the checks panel out altogether.
std::vector<QString> check_lines(const Json& checks) {
    std::vector<QString> lines;
    if (!checks.is_array()) return lines;
    auto or_dash = [](const std::string& text) { return text.empty() ? QString("-") : qs(text); };
    for (const Json& check : checks) {
        if (lines.size() >= 6) break;
        // An unreadable amount shows a dash, so that it cannot be taken for a check of zero.
        QString amount = check.is_object() && check.contains("amount") && check["amount"].is_number()
                             ? money(check["amount"].get<double>())
                             : QString("-");
        lines.push_back(pair_text("شيك ", "Check ") + or_dash(text_of(check, "check_number")) + " | " +
                        or_dash(text_of(check, "customer_name")) + " | " + amount + " | " +
                        pair_text("استحقاق: ", "Due: ") + or_dash(text_of(check, "due_date")));
    }
    return lines;
}

QString greeting(const std::string& full_name) {
    QString name = full_name.empty() ? pair_text("مستخدم", "User") : qs(full_name);
    return key_text("welcome") + ", " + name + "!";
}

// The tolerance absorbs binary rounding, so 2.9999999999 prints as 3. Other values keep ten
// significant digits, which turns 0.1 + 0.2 into 0.3.
QString quantity_text(double quantity) {
    return std::fabs(quantity - std::round(quantity)) < 1e-9 ? QString::number(static_cast<long long>(std::round(quantity)))
                                                            : QString::number(quantity, 'g', 10);
}

}  // namespace orvessa::ui::dashboard
