// FinancialReportsView: the trial balance, general ledger, income statement or balance sheet of a period, as
// the menu entry chooses; loaded on a worker, exported to PDF or Excel.
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "store/core/clock.hpp"
#include "ui/accounting/accounting_screens.hpp"
#include "ui/accounting/statement_tables.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

struct ReportTitle {
    const char* section;
    const char* arabic;
    const char* english;
};
const ReportTitle kTitles[] = {{"trial_balance", "ميزان المراجعة", "Trial Balance"},
                               {"general_ledger", "دفتر الأستاذ العام", "General Ledger"},
                               {"income_statement", "قائمة الدخل", "Income Statement"},
                               {"balance_sheet", "الميزانية العمومية", "Balance Sheet"}};

const ReportTitle& title_of(const std::string& section) {
    for (const ReportTitle& title : kTitles)
        if (section == title.section) return title;
    return kTitles[0];
}

QDate store_today() { return QDate::fromString(qs(today()), "yyyy-MM-dd"); }

class FinancialReportsView : public BackofficeScreen {
public:
    explicit FinancialReportsView(const ScreenArgs& args)
        : BackofficeScreen(args, "screen_financial_reports"), m_section(args.section) {
        setProperty("report", qs(m_section));
        const ReportTitle& title = title_of(m_section);
        add_title(title.arabic, title.english);
        m_subtitle = new QLabel(this);
        m_subtitle->setObjectName("report_subtitle");
        body()->addWidget(m_subtitle);

        auto* row = new QHBoxLayout;
        m_from = date_field("report_from", QDate(store_today().year(), 1, 1), "من تاريخ", "From date", row);
        m_to = date_field("report_to", store_today(), "إلى تاريخ", "To date", row);
        if (m_section == "balance_sheet") m_from->setEnabled(false);  // a balance sheet is as at one date
        if (m_section == "general_ledger") {
            m_account = new QComboBox(this);
            m_account->setObjectName("report_account");
            m_account->setMinimumWidth(260);
            m_account->addItem(pair_text("اختر الحساب", "Choose the account"), QVariant());
            row->addWidget(m_account);
            connect(m_account, &QComboBox::activated, this, [this] { load(); });
        }
        auto* refresh = row_button(row, "report_refresh", "تحديث البيانات", "Refresh", "primary");
        auto* pdf = row_button(row, "report_export_pdf", "تصدير PDF", "Export PDF", "plain");
        auto* excel = row_button(row, "report_export_excel", "تصدير Excel", "Export Excel", "plain");
        row->addStretch(1);
        body()->addLayout(row);

        m_table = make_table(this, "report_table");
        if (m_section == "balance_sheet") {
            auto* sides = new QHBoxLayout;
            m_claims = make_table(this, "report_claims_table");
            sides->addWidget(m_table, 1);
            sides->addWidget(m_claims, 1);
            body()->addLayout(sides, 1);
        } else {
            body()->addWidget(m_table, 1);
        }
        connect(refresh, &QPushButton::clicked, this, [this] { load(); });
        connect(pdf, &QPushButton::clicked, this, [this] { start_export(true); });
        connect(excel, &QPushButton::clicked, this, [this] { start_export(false); });
        texts().bind_custom(this, [this] {
            label_accounts();
            show_report();
        });

        if (m_account)
            run_calls({{"get_all_accounts", Json::array(), Json::object()}}, [this](const Json& results) {
                for (const Json& account : results[0]) {
                    if (account.contains("is_active") && account["is_active"] == 0) continue;
                    m_account->addItem(QString(), QVariant::fromValue<qlonglong>(account["id"].get<int64_t>()));
                    m_account_labels.push_back({value_text(account["code"]), account["name"].get<std::string>()});
                }
                label_accounts();
            });
        load();
    }

    void on_reopen() override { load(); }
    // Tests answer the save dialog themselves.
    void set_path_chooser(std::function<QString(const QString&)> chooser) { m_choose_path = std::move(chooser); }

private:
    struct AccountLabel {
        QString code;
        std::string name;  // stored in Arabic, shown translated in English
    };

    // The list is filled once; a language switch relabels it.
    void label_accounts() {
        if (!m_account) return;
        m_account->setItemText(0, pair_text("اختر الحساب", "Choose the account"));
        for (size_t i = 0; i < m_account_labels.size(); ++i)
            m_account->setItemText(static_cast<int>(i) + 1, m_account_labels[i].code + " - " + tr_text(m_account_labels[i].name));
    }

    QDateEdit* date_field(const char* name, QDate value, const char* arabic, const char* english, QHBoxLayout* row) {
        auto* label = new QLabel(this);
        bind_pair(texts(), label, "text", arabic, english);
        row->addWidget(label);
        return row_date_field(row, name, value);
    }
    std::string start() const { return utf8(m_from->date().toString("yyyy-MM-dd")); }
    std::string end() const { return utf8(m_to->date().toString("yyyy-MM-dd")); }
    int64_t account_id() const { return m_account ? combo_id(m_account) : 0; }

    void load() {
        m_shown_start = start();
        m_shown_end = end();
        StoreCall call;
        if (m_section == "balance_sheet") {
            call = {"get_balance_sheet", Json::array({end()}), Json::object()};
        } else if (m_section == "income_statement") {
            call = {"get_income_statement", Json::array({start(), end()}), Json::object()};
        } else if (m_section == "general_ledger") {
            if (account_id() == 0) {
                m_data = Json::array();
                show_report();
                return;
            }
            call = {"get_general_ledger", Json::array({account_id(), start(), end()}), Json::object()};
        } else {
            call = {"get_trial_balance", Json::array({start(), end()}), Json::object()};
        }
        run_calls({call}, [this](const Json& results) {
            m_data = results[0];
            show_report();
        });
    }

    void show_report() {
        m_subtitle->setText(m_section == "balance_sheet"
                                ? pair_text("كما في تاريخ %1", "As at %1").arg(qs(m_shown_end))
                                : pair_text("للفترة من %1 إلى %2", "For the period %1 to %2").arg(qs(m_shown_start), qs(m_shown_end)));
        if (m_data.is_null()) return;
        if (m_section == "balance_sheet")
            show_balance_sheet(m_table, m_claims, m_data);
        else if (m_section == "income_statement")
            show_income_statement(m_table, m_data);
        else if (m_section == "general_ledger")
            show_ledger(m_table, m_data);
        else
            show_trial_balance(m_table, m_data);
    }

    void start_export(bool as_pdf) {
        if (m_data.is_null()) return;
        ReportExport report;
        if (m_section == "balance_sheet")
            report = balance_sheet_export(m_data);
        else if (m_section == "income_statement")
            report = income_statement_export(m_data);
        else if (m_section == "general_ledger")
            report = ledger_export(m_data, utf8(m_account->currentText()));
        else
            report = trial_balance_export(m_data);
        std::function<QString(const QString&)> chooser = m_choose_path;
        if (!chooser) chooser = [this](const QString& proposed) { return ask_save_path(this, proposed); };
        export_report(this, m_section, as_pdf, std::move(report), chooser);
    }

    std::string m_section;
    QLabel* m_subtitle;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_account = nullptr;
    std::vector<AccountLabel> m_account_labels;
    QTableWidget* m_table;
    QTableWidget* m_claims = nullptr;
    Json m_data;
    std::string m_shown_start, m_shown_end;
    std::function<QString(const QString&)> m_choose_path;
};

}  // namespace

Screen* make_financial_reports_view(const ScreenArgs& args) { return new FinancialReportsView(args); }

void set_report_path_chooser(Screen* screen, std::function<QString(const QString&)> chooser) {
    if (auto* view = dynamic_cast<FinancialReportsView*>(screen)) view->set_path_chooser(std::move(chooser));
}

}  // namespace orvessa::ui
