/*
 * Loads four insight answers in one batch, keeps them raw in m_data and draws four tabs from them.
 * reload() replaces m_data and calls render(); a language switch calls render() alone, so texts
 * change without asking the store again. Positions tie the parts together: the order of calls in
 * reload() is the order render() reads, and the order in which the constructor adds pages is the
 * order of the tab titles. Generating, applying or rejecting a decision ends in reload(), so the
 * tables show the outcome.
 */
#include "ui/insights/orvessa_eye_view.hpp"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/insights/insight_tables.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::insights {

namespace {

// Severity has to stay first, because render() colours column 0 of this table. The area_text value
// is written into each row by worded() before the fill.
const std::vector<TableColumn> kAlertColumns = {{"severity", "الخطورة", "Severity"},
                                                {"score", "الدرجة", "Score"},
                                                {"area_text", "المجال", "Area"},
                                                {"title", "التنبيه", "Alert"},
                                                {"details", "التفاصيل", "Details"}};
// Risk has to stay seventh, because render() colours column 6; a column inserted before it shifts
// that index.
const std::vector<TableColumn> kForecastColumns = {{"date", "التاريخ", "Date"},
                                                   {"opening_balance", "الرصيد الافتتاحي", "Opening", 2},
                                                   {"predicted_in", "الداخل المتوقع", "Expected in", 2},
                                                   {"predicted_out", "الخارج المتوقع", "Expected out", 2},
                                                   {"predicted_net", "الصافي", "Net", 2},
                                                   {"closing_balance", "الرصيد الختامي", "Closing", 2},
                                                   {"risk", "المخاطرة", "Risk"}};
// Filled from a list inside the cash forecast answer, as the payment columns are, not from a call
// of its own.
const std::vector<TableColumn> kCollectionColumns = {{"name", "العميل", "Customer"},
                                                     {"phone", "الهاتف", "Phone"},
                                                     {"balance", "الرصيد", "Balance", 2},
                                                     {"suggested_collection", "التحصيل المقترح", "Suggested collection", 2}};
const std::vector<TableColumn> kPaymentColumns = {{"name", "المورد", "Supplier"},
                                                  {"phone", "الهاتف", "Phone"},
                                                  {"balance", "الرصيد", "Balance", 2},
                                                  {"suggested_payment", "السداد المقترح", "Suggested payment", 2}};
// The segment_text value is made by worded() from the stored segment code.
const std::vector<TableColumn> kGrowthColumns = {{"name", "العميل", "Customer"},
                                                 {"phone", "الهاتف", "Phone"},
                                                 {"segment_text", "الشريحة", "Segment"},
                                                 {"recency_days", "أيام منذ آخر شراء", "Days since last purchase"},
                                                 {"spend", "الإنفاق", "Spend", 2},
                                                 {"invoice_count", "الفواتير", "Invoices"},
                                                 {"balance", "الرصيد", "Balance", 2},
                                                 {"recommended_action", "الإجراء المقترح", "Suggested action"}};
const std::vector<TableColumn> kDecisionColumns = {{"type_text", "النوع", "Type"},
                                                   {"product_name", "المنتج", "Product"},
                                                   {"title", "القرار", "Decision"},
                                                   {"reason", "السبب", "Reason"},
                                                   {"expected_impact", "الأثر المتوقع", "Expected impact"},
                                                   {"created_at", "التاريخ", "Created"}};

// A code outside this list is shown as it came, and a row without an area gets an empty text.
QString area_text(const std::string& area) {
    if (area == "returns") return pair_text("المرتجعات", "Returns");
    if (area == "discounts") return pair_text("الخصومات", "Discounts");
    if (area == "cash_drawer") return pair_text("درج النقدية", "Cash drawer");
    if (area == "margin") return pair_text("هامش الربح", "Margin");
    if (area == "invoice_status") return pair_text("حالة الفواتير", "Invoice status");
    return qs(area);
}

// Unlike area_text() and decision_text(), this turns an unlisted or missing code into Regular, so
// a new segment needs a line here before it can be told apart.
QString segment_text(const std::string& segment) {
    if (segment == "vip") return pair_text("عميل مميز", "VIP");
    if (segment == "churn_risk") return pair_text("معرض للفقدان", "Churn risk");
    if (segment == "receivable") return pair_text("عليه ذمم", "Owes money");
    if (segment == "loyalty_ready") return pair_text("جاهز لاستبدال النقاط", "Loyalty ready");
    return pair_text("عادي", "Regular");
}

// An unlisted type keeps its stored code as the shown text.
QString decision_text(const std::string& type) {
    if (type == "price_increase") return pair_text("رفع السعر", "Price increase");
    if (type == "price_decrease") return pair_text("خفض السعر", "Price decrease");
    if (type == "restock") return pair_text("إعادة تزويد", "Restock");
    return qs(type);
}

// Gives an empty string when the key is missing or holds something other than text;
// get<std::string>() would throw on a number or a null.
std::string word(const Json& row, const char* key) {
    return row.contains(key) && row[key].is_string() ? row[key].get<std::string>() : std::string();
}

// Each row gets the shown word of one of its stored keys.
Json worded(Json rows, const char* key, const char* shown_key, QString (*to_text)(const std::string&)) {
    // The rows came in by value, so the shown words land in a copy and m_data keeps the answer as
    // it was, ready for the next render in another language. An answer that is not a list gives an
    // empty table.
    if (!rows.is_array()) return Json::array();
    // With area "returns" in English, the row gains area_text "Returns" and keeps its area.
    for (Json& row : rows) row[shown_key] = utf8(to_text(word(row, key)));
    return rows;
}

// The stretch of 1 lets the table take the spare height of its page.
QTableWidget* table_in(QWidget* page, QVBoxLayout* layout, const char* name) {
    QTableWidget* table = make_table(page, name);
    layout->addWidget(table, 1);
    return table;
}

}  // namespace

// Builds every widget first, then hooks up the buttons and the language switch, and loads data
// last, because reload() reads m_days and render() writes to the tabs, labels and tables.
OrvessaEyeView::OrvessaEyeView(const ScreenArgs& args) : BackofficeScreen(args, "orvessa_eye_view") {
    add_title("عين أورفيسا", "Orvessa Eye");
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("eye_tabs");
    // m_tabs must exist by now, as the export buttons keep its pointer. choose_path is passed by
    // address, so it can still be set once the constructor has finished.
    TopRow top = add_top_row(this, texts(), "eye", 30, [this] { reload(); }, m_tabs, "ai_reports", &choose_path);
    m_days = top.days;
    body()->addLayout(top.row);

    // Adds a page and points the caller's layout variable at the new page's layout, so a page's
    // widgets go in before the next call moves it on. Titles stay empty here; render() sets them
    // by index, so a page added or moved changes those indexes too.
    auto page = [this](const char* name, QVBoxLayout*& layout) {
        auto* widget = new QWidget(m_tabs);
        widget->setObjectName(name);
        layout = new QVBoxLayout(widget);
        m_tabs->addTab(widget, QString());
        return widget;
    };
    QVBoxLayout* layout = nullptr;
    QWidget* alerts = page("eye_alerts_page", layout);
    m_alerts = table_in(alerts, layout, "eye_alerts");

    QWidget* forecast = page("eye_forecast_page", layout);
    m_forecast_summary = new QLabel(forecast);
    m_forecast_summary->setObjectName("eye_forecast_summary");
    m_forecast_summary->setWordWrap(true);
    layout->addWidget(m_forecast_summary);
    m_forecast = table_in(forecast, layout, "eye_forecast");
    // The two priority lists share one row under the forecast, each with its own title above it.
    auto* priorities = new QHBoxLayout;
    auto* collections_box = new QVBoxLayout;
    auto* payments_box = new QVBoxLayout;
    m_collections_title = new QLabel(forecast);
    m_collections_title->setObjectName("section_title");
    m_payments_title = new QLabel(forecast);
    m_payments_title->setObjectName("section_title");
    collections_box->addWidget(m_collections_title);
    payments_box->addWidget(m_payments_title);
    m_collections = make_table(forecast, "eye_collections");
    m_payments = make_table(forecast, "eye_payments");
    collections_box->addWidget(m_collections);
    payments_box->addWidget(m_payments);
    priorities->addLayout(collections_box);
    priorities->addLayout(payments_box);
    layout->addLayout(priorities);

    QWidget* growth = page("eye_growth_page", layout);
    m_growth = table_in(growth, layout, "eye_growth");

    QWidget* decisions = page("eye_decisions_page", layout);
    auto* decision_row = new QHBoxLayout;
    QPushButton* generate = row_button(decision_row, "eye_generate", "توليد قرارات جديدة", "Generate decisions", "plain");
    decision_row->addStretch();
    m_apply = row_button(decision_row, "eye_apply", "تطبيق", "Apply", "primary");
    m_reject = row_button(decision_row, "eye_reject", "رفض", "Reject", "danger");
    layout->addLayout(decision_row);
    m_decisions = table_in(decisions, layout, "eye_decisions");
    body()->addWidget(m_tabs, 1);

    connect(generate, &QPushButton::clicked, this, &OrvessaEyeView::generate_decisions);
    connect(m_apply, &QPushButton::clicked, this, [this] { decide(true); });
    connect(m_reject, &QPushButton::clicked, this, [this] { decide(false); });
    // Texts that depend on loaded data cannot be bound as fixed pairs, so a language switch
    // redraws the whole view from m_data.
    texts().bind_custom(this, [this] { render(); });
    reload();
}

// Asks for all four answers together and stores them as one array, so the tabs are redrawn from a
// single load. The order of the calls is fixed by render(): 0 alerts, 1 cash, 2 growth, 3
// decisions.
void OrvessaEyeView::reload() {
    int days = m_days->value();
    // The chosen period reaches the alerts as it is, while growth gets at least 30: a choice of 7
    // sends 7 to the alerts and 30 to growth, a choice of 90 sends 90 to both. The cash forecast
    // and the pending decisions do not depend on the period.
    run_calls({{"get_fraud_leakage_alerts", Json::array({days, 50}), {}},
               {"get_autonomous_cashflow_commander", Json::array({30, 90, 8}), {}},
               {"get_crm_ai_growth_actions", Json::array({std::max(days, 30), 50}), {}},
               {"get_ai_decisions", Json::array({"pending", 100}), {}}},
              [this](const Json& results) {
                  m_data = results;
                  render();
              });
}

// Draws everything from m_data and makes no calls, so it can run again at will. Each pass fills
// the tables from the raw answers before colouring, as colour_levels() needs the stored words.
void OrvessaEyeView::render() {
    m_tabs->setTabText(0, pair_text("تنبيهات المخاطر", "Risk alerts"));
    m_tabs->setTabText(1, pair_text("توقع السيولة", "Cash forecast"));
    m_tabs->setTabText(2, pair_text("نمو العملاء", "Customer growth"));
    m_tabs->setTabText(3, pair_text("قرارات الربحية", "Profit decisions"));
    m_collections_title->setText(pair_text("أولويات التحصيل", "Collection priorities"));
    m_payments_title->setText(pair_text("أولويات السداد", "Payment priorities"));
    // Before the first answer m_data is null, so the view shows its titles and stops here. The
    // check also keeps the indexes 0 to 3 below within the array.
    if (!m_data.is_array() || m_data.size() < 4) return;

    fill_table(m_alerts, kAlertColumns, worded(m_data[0], "area", "area_text", area_text));
    colour_levels(m_alerts, 0);

    const Json& cash = m_data[1];
    // A missing summary becomes an empty object, and the const reference keeps that temporary
    // alive to the end of the function.
    const Json& summary = cash.value("summary", Json::object());
    // A missing or non-numeric amount is shown as zero, so a partial summary still gives a full
    // line.
    auto money = [&](const char* key) {
        return qs(devices::format_currency(summary.contains(key) && summary[key].is_number() ? summary[key].get<double>() : 0.0));
    };
    m_forecast_summary->setText(
        pair_text("الرصيد الحالي: ", "Current cash: ") + money("current_cash_balance") +
        pair_text(" | متوسط الداخل اليومي: ", " | Average daily in: ") + money("avg_daily_in") +
        pair_text(" | متوسط الخارج اليومي: ", " | Average daily out: ") + money("avg_daily_out") +
        pair_text(" | أدنى رصيد متوقع: ", " | Lowest point: ") + money("projected_min_balance") +
        pair_text(" | أيام حرجة: ", " | Critical days: ") +
        QString::number(summary.value("critical_days_count", 0)));
    const ThemeColours& colours = theme_colours();
    // The line turns to the danger colour only when the lowest projected balance is a number below
    // zero: -0.01 is marked, while 0 or a missing value keeps the normal text colour.
    m_forecast_summary->setStyleSheet(QString("font-weight: bold; color: %1;")
                                          .arg((summary.contains("projected_min_balance") &&
                                                summary["projected_min_balance"].is_number() &&
                                                summary["projected_min_balance"].get<double>() < 0)
                                                   ? colours.danger.name()
                                                   : colours.body_text.name()));
    fill_table(m_forecast, kForecastColumns, cash.value("forecast", Json::array()));
    // 6 is the index of the risk column in kForecastColumns.
    colour_levels(m_forecast, 6);
    fill_table(m_collections, kCollectionColumns, cash.value("collection_priorities", Json::array()));
    fill_table(m_payments, kPaymentColumns, cash.value("payment_priorities", Json::array()));

    fill_table(m_growth, kGrowthColumns, worded(m_data[2], "segment", "segment_text", segment_text));
    fill_table(m_decisions, kDecisionColumns, worded(m_data[3], "decision_type", "type_text", decision_text));
}

// The spin box already starts at 7, so the lower bound here only repeats its limit. The growth
// call in reload() uses a higher one.
void OrvessaEyeView::generate_decisions() {
    run_calls({{"generate_autonomous_profit_decisions", Json::array({std::max(m_days->value(), 7), 60}), {}}},
              [this](const Json& results) {
                  // The number shown is the count of entries in the answer: a list of five reads
                  // "5 decisions generated".
                  show_snack(this, pair_text("تم توليد %1 قرار", "%1 decisions generated").arg(results[0].size()),
                             SnackKind::Success);
                  // The answer is only counted, not drawn; the new decisions reach the table
                  // through the pending list that reload() fetches.
                  reload();
              });
}

// Acts on the row chosen in the decisions table. Apply and reject differ in the shape of their
// answers, so each has its own handler.
void OrvessaEyeView::decide(bool apply) {
    int row = chosen_row(m_decisions);
    // No chosen row gives id 0, which falls into the same warning as a row without a positive id,
    // so no call is sent without a decision.
    int64_t id = row < 0 ? 0 : row_id(m_decisions, row);
    if (id <= 0) {
        show_snack(this, pair_text("اختر قراراً من القائمة أولاً", "Choose a decision from the list first"), SnackKind::Warning);
        return;
    }
    if (apply) {
        run_calls({{"apply_ai_decision", Json::array({id}), {}}}, [this](const Json& results) {
            const Json& outcome = results[0];
            // The apply answer is read as a pair, success first and message second, such as [true,
            // "text"]. Only a JSON true counts as success; the number 1 does not equal it. With no
            // second entry the message is empty.
            bool done = outcome.is_array() && !outcome.empty() && outcome[0] == true;
            QString message = outcome.is_array() && outcome.size() > 1 ? tr_text(outcome[1].get<std::string>()) : QString();
            show_snack(this, message, done ? SnackKind::Success : SnackKind::Failure);
            // Reloads after a failure as well, since the decision may have been dealt with
            // elsewhere and the list would then be out of date.
            reload();
        });
        return;
    }
    run_calls({{"reject_ai_decision", Json::array({id}), {}}}, [this](const Json& results) {
        // The reject answer is a bare boolean with no message, so both texts are chosen here.
        bool done = results[0] == true;
        show_snack(this,
                   done ? pair_text("تم رفض القرار", "The decision was rejected")
                        : tr_text("القرار غير موجود أو تمت معالجته مسبقاً"),
                   done ? SnackKind::Success : SnackKind::Failure);
        reload();
    });
}

}  // namespace orvessa::ui::insights
