// SalesAnalyticsView: the period's sales summary above one chosen analysis or stock plan; loaded on a worker,
// exported to PDF or Excel.
#include <QComboBox>
#include <algorithm>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "store/core/clock.hpp"
#include "ui/accounting/report_export.hpp"
#include "ui/accounting/statement_tables.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/reports/analyses.hpp"
#include "ui/reports/reports_screens.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

struct SummaryFigure {
    const char* key;
    const char* arabic;
    const char* english;
};
const SummaryFigure kFigures[] = {{"total_invoices", "الفواتير", "Invoices"},
                                  {"gross_sales", "إجمالي المبيعات", "Gross sales"},
                                  {"total_returns", "المرتجعات", "Returns"},
                                  {"total_sales", "صافي المبيعات", "Net sales"},
                                  {"total_tax", "الضريبة", "Tax"},
                                  {"credit_sales", "مبيعات آجلة", "Credit sales"}};

class SalesAnalyticsView : public BackofficeScreen {
public:
    explicit SalesAnalyticsView(const ScreenArgs& args) : BackofficeScreen(args, "screen_sales_analytics") {
        add_title("التقارير والتحليلات", "Reports and analyses");
        auto* row = new QHBoxLayout;
        QDate today_date = QDate::fromString(qs(today()), "yyyy-MM-dd");
        m_from = row_date_field(row, "analytics_from", today_date.addDays(-30));
        m_to = row_date_field(row, "analytics_to", today_date);
        m_analysis = new QComboBox(this);
        m_analysis->setObjectName("analytics_choice");
        row->addWidget(m_analysis, 1);
        auto* refresh = row_button(row, "analytics_refresh", "تحديث البيانات", "Refresh", "primary");
        auto* pdf = row_button(row, "analytics_export_pdf", "تصدير PDF", "Export PDF", "plain");
        auto* excel = row_button(row, "analytics_export_excel", "تصدير Excel", "Export Excel", "plain");
        body()->addLayout(row);

        m_summary = new QLabel(this);
        m_summary->setObjectName("analytics_summary");
        m_summary->setWordWrap(true);
        body()->addWidget(m_summary);
        m_table = make_table(this, "analytics_table");
        body()->addWidget(m_table, 1);

        texts().bind_custom(this, [this] {
            int chosen = std::max(0, m_analysis->currentIndex());
            m_analysis->clear();
            for (const Analysis& analysis : analyses()) m_analysis->addItem(pair_text(analysis.arabic, analysis.english));
            m_analysis->setCurrentIndex(chosen);
            show_report();
        });
        connect(refresh, &QPushButton::clicked, this, [this] { load(); });
        connect(m_analysis, &QComboBox::activated, this, [this] { load(); });
        connect(pdf, &QPushButton::clicked, this, [this] { start_export(true); });
        connect(excel, &QPushButton::clicked, this, [this] { start_export(false); });
        load();
    }
    void on_reopen() override { load(); }

private:
    const Analysis& chosen() const { return analyses().at(std::max(0, m_analysis->currentIndex())); }

    void load() {
        std::string start = utf8(m_from->date().toString("yyyy-MM-dd"));
        std::string end = utf8(m_to->date().toString("yyyy-MM-dd"));
        const Analysis& analysis = chosen();
        run_calls({{"get_sales_summary", Json::array({start, end}), Json::object()},
                   {analysis.operation, analysis.arguments(start, end), Json::object()}},
                  [this, &analysis](const Json& results) {
                      m_summary_data = results[0];
                      m_shown = &analysis;
                      m_rows = analysis.rows_key ? results[1].value(analysis.rows_key, Json::array()) : results[1];
                      show_report();
                  });
    }

    void show_report() {
        if (!m_summary_data.is_object() || !m_shown) return;
        QStringList parts;
        for (const SummaryFigure& figure : kFigures) {
            const Json& value = m_summary_data[figure.key];
            QString shown = figure.key == std::string("total_invoices") ? value_text(value)
                                                                        : amount_text(value.is_number() ? value.get<double>() : 0);
            parts << pair_text(figure.arabic, figure.english) + ": " + shown;
        }
        m_summary->setText(parts.join("   •   "));
        fill_table(m_table, m_shown->columns, m_rows);
    }

    void start_export(bool as_pdf) {
        if (!m_shown) return;
        ReportExport report{table_rows_for_export(m_table), nullptr, utf8(pair_text(m_shown->arabic, m_shown->english))};
        export_report(this, std::string("sales_") + m_shown->key, as_pdf, std::move(report),
                      [this](const QString& proposed) { return ask_save_path(this, proposed); });
    }

    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_analysis;
    QLabel* m_summary;
    QTableWidget* m_table;
    Json m_summary_data;
    Json m_rows = Json::array();
    const Analysis* m_shown = nullptr;
};

}  // namespace

Screen* make_sales_analytics_view(const ScreenArgs& args) { return new SalesAnalyticsView(args); }

void register_reports_screens() { register_screen("reports", make_sales_analytics_view); }

}  // namespace orvessa::ui
