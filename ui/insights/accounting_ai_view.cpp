#include "ui/insights/accounting_ai_view.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/insights/insight_tables.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::insights {

namespace {

const std::vector<TableColumn> kFocusColumns = {{"priority", "الأولوية", "Priority"},
                                                {"title", "المهمة", "Task"},
                                                {"details", "التفاصيل", "Details"}};
const std::vector<TableColumn> kAlertColumns = {{"severity", "الخطورة", "Severity"},
                                                {"title", "التنبيه", "Alert"},
                                                {"details", "التفاصيل", "Details"}};
const std::vector<TableColumn> kPlanColumns = {{"step", "الخطوة", "Step"}};
const std::vector<TableColumn> kBalanceColumns = {{"code", "كود الحساب", "Account code"},
                                                  {"name", "اسم الحساب", "Account name"},
                                                  {"account_type", "النوع", "Type"},
                                                  {"balance", "الرصيد", "Balance", 2}};
const std::vector<TableColumn> kEntryColumns = {{"entry_number", "# القيد", "Entry #"},
                                                {"entry_date", "التاريخ", "Date"},
                                                {"description", "البيان", "Description"},
                                                {"total_debit", "مدين", "Debit", 2},
                                                {"total_credit", "دائن", "Credit", 2}};

std::string text_at(const Json& row, const char* key) {
    return row.is_object() && row.contains(key) && row[key].is_string() ? row[key].get<std::string>() : std::string();
}
double number_at(const Json& row, const char* key) {
    return row.is_object() && row.contains(key) && row[key].is_number() ? row[key].get<double>() : 0.0;
}

QColor status_colour(const std::string& status) {
    const ThemeColours& colours = theme_colours();
    if (status == "excellent") return colours.success;
    if (status == "watch") return colours.warning;
    return colours.danger;
}

// The focus items in the user's language only.
Json focus_rows(const Json& items) {
    Json rows = Json::array();
    const bool english = i18n::is_english();
    if (items.is_array())
        for (const Json& item : items)
            rows.push_back({{"priority", item.value("priority", "")},
                            {"title", text_at(item, english ? "title_en" : "title_ar")},
                            {"details", text_at(item, english ? "details_en" : "details_ar")}});
    return rows;
}

Json plan_rows(const Json& steps) {
    Json rows = Json::array();
    if (steps.is_array())
        for (const Json& step : steps) rows.push_back({{"step", utf8(tr_text(step.is_string() ? step.get<std::string>() : ""))}});
    return rows;
}

}  // namespace

AccountingAiView::AccountingAiView(const ScreenArgs& args) : BackofficeScreen(args, "accounting_ai_view") {
    add_title("المحاسب الذكي", "Accounting AI");
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("copilot_tabs");
    TopRow top = add_top_row(this, texts(), "copilot", 30, [this] { reload(); }, m_tabs, "accounting_ai", &choose_path);
    m_days = top.days;
    body()->addLayout(top.row);

    auto* card = new QFrame(this);
    card->setObjectName("copilot_owner_view");
    set_variant(card, "card");
    auto* card_row = new QHBoxLayout(card);
    auto* score_box = new QVBoxLayout;
    m_score = new QLabel(card);
    m_score->setObjectName("copilot_score");
    m_score->setStyleSheet("font-size: 34px; font-weight: bold;");
    m_status = new QLabel(card);
    m_status->setObjectName("copilot_status");
    m_status->setStyleSheet("font-size: 16px; font-weight: bold;");
    score_box->addWidget(m_score, 0, Qt::AlignCenter);
    score_box->addWidget(m_status, 0, Qt::AlignCenter);
    card_row->addLayout(score_box);
    auto* words = new QVBoxLayout;
    m_summary = new QLabel(card);
    m_summary->setObjectName("copilot_summary");
    m_summary->setWordWrap(true);
    m_summary->setStyleSheet("font-size: 15px;");
    m_ratios = new QLabel(card);
    m_ratios->setObjectName("copilot_ratios");
    m_ratios->setWordWrap(true);
    set_variant(m_ratios, "caption");
    words->addWidget(m_summary);
    words->addWidget(m_ratios);
    card_row->addLayout(words, 1);
    body()->addWidget(card);

    auto page = [this](const char* table_name) {
        auto* widget = new QWidget(m_tabs);
        auto* layout = new QVBoxLayout(widget);
        QTableWidget* table = make_table(widget, table_name);
        layout->addWidget(table);
        m_tabs->addTab(widget, QString());
        return table;
    };
    m_focus = page("copilot_focus");
    m_alerts = page("copilot_alerts");
    m_plan = page("copilot_plan");
    m_balances = page("copilot_balances");
    m_entries = page("copilot_entries");
    body()->addWidget(m_tabs, 1);

    texts().bind_custom(this, [this] { render(); });
    reload();
}

void AccountingAiView::reload() {
    run_calls({{"get_accounting_ai_copilot", Json::array({m_days->value()}), {}}}, [this](const Json& results) {
        m_data = results[0];
        render();
    });
}

void AccountingAiView::render() {
    m_tabs->setTabText(0, pair_text("أولويات اليوم", "Today's focus"));
    m_tabs->setTabText(1, pair_text("التنبيهات", "Alerts"));
    m_tabs->setTabText(2, pair_text("خطة العمل", "Action plan"));
    m_tabs->setTabText(3, pair_text("أكبر الأرصدة", "Largest balances"));
    m_tabs->setTabText(4, pair_text("أحدث القيود", "Latest entries"));
    if (!m_data.is_object()) return;
    const bool english = i18n::is_english();
    const Json owner = m_data.value("owner_view", Json::object());
    const std::string status = text_at(owner, "status");
    const QColor colour = status_colour(status);
    m_score->setText(QString("%1/100").arg(static_cast<long long>(number_at(owner, "score"))));
    m_score->setStyleSheet("font-size: 34px; font-weight: bold; color: " + colour.name() + ";");
    m_status->setText(qs(text_at(owner, english ? "status_en" : "status_ar")));
    m_status->setStyleSheet("font-size: 16px; font-weight: bold; color: " + colour.name() + ";");
    m_summary->setText(qs(text_at(owner, english ? "summary_en" : "summary_ar")));
    m_ratios->setText(pair_text("أدنى سيولة متوقعة خلال 30 يوماً: ", "Lowest cash in 30 days: ") +
                      qs(devices::format_currency(number_at(owner, "projected_min_balance_30d"))) +
                      pair_text(" | أيام حرجة: ", " | Critical days: ") +
                      QString::number(static_cast<long long>(number_at(owner, "critical_days_count_30d"))) +
                      pair_text(" | فجوة المعادلة: ", " | Equation gap: ") +
                      qs(devices::format_number(number_at(m_data.value("balance_sheet", Json::object()), "equation_gap"))));

    fill_table(m_focus, kFocusColumns, focus_rows(owner.value("focus_today", Json::array())));
    colour_levels(m_focus, 0);
    Json alerts = m_data.value("alerts", Json::array());
    for (Json& alert : alerts) {
        alert["title"] = utf8(tr_text(text_at(alert, "title")));
        alert["details"] = utf8(tr_text(text_at(alert, "details")));
    }
    fill_table(m_alerts, kAlertColumns, alerts);
    colour_levels(m_alerts, 0);
    fill_table(m_plan, kPlanColumns, plan_rows(m_data.value("action_plan", Json::array())));
    fill_table(m_balances, kBalanceColumns, m_data.value("trial_balance_top", Json::array()));
    fill_table(m_entries, kEntryColumns, m_data.value("recent_entries", Json::array()));
}

}  // namespace orvessa::ui::insights
