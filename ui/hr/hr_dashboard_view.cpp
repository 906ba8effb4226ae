#include "ui/hr/hr_dashboard_view.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "devices/labels/weight_label.hpp"
#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/clock.hpp"
#include "ui/hr/hr_widgets.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::hr {

namespace {

QFrame* action_card(QWidget* parent, i18n::TextBindings& texts, QPushButton* button, const char* arabic_hint,
                    const char* english_hint) {
    auto* card = new QFrame(parent);
    set_variant(card, "card");
    auto* layout = new QVBoxLayout(card);
    auto* hint = new QLabel(card);
    set_variant(hint, "caption");
    bind_pair(texts, hint, "text", arabic_hint, english_hint);
    layout->addWidget(button);
    layout->addWidget(hint);
    return card;
}

std::string store_name_of(const Json& setting) {
    return setting.is_string() && !setting.get<std::string>().empty() ? setting.get<std::string>() : "أورفيسا";
}

std::vector<std::string> header_texts(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    std::vector<std::string> headers;
    for (const auto& [arabic, english] : pairs) headers.push_back(utf8(pair_text(arabic, english)));
    return headers;
}

}  // namespace

HrDashboardView::HrDashboardView(const ScreenArgs& args) : BackofficeScreen(args, "screen_hr_dashboard") {
    report_opener = devices::open_in_browser;
    add_title("إدارة الموارد البشرية", "Human resources");
    auto* subtitle = new QLabel(this);
    set_variant(subtitle, "caption");
    bind_pair(texts(), subtitle, "text", "نظرة عامة على الموظفين، الحضور، والرواتب",
              "An overview of employees, attendance and salaries");
    body()->addWidget(subtitle);

    auto* refresh_row = new QHBoxLayout;
    auto* refresh_button = action_button("hr_refresh", "تحديث البيانات", "Refresh", "primary");
    refresh_button->show();
    refresh_row->addWidget(refresh_button);
    refresh_row->addStretch();
    body()->addLayout(refresh_row);

    auto* cards = new QHBoxLayout;
    QFrame* card = nullptr;
    m_employees = figure_card(this, texts(), card, "hr_total_employees", "إجمالي الموظفين", "Total employees");
    cards->addWidget(card);
    m_present = figure_card(this, texts(), card, "hr_present_today", "الحضور اليوم", "Present today");
    cards->addWidget(card);
    m_salaries = figure_card(this, texts(), card, "hr_salary_mass", "كتلة الرواتب الشهرية", "Monthly salaries");
    cards->addWidget(card);
    body()->addLayout(cards);

    auto* actions_title = new QLabel(this);
    actions_title->setObjectName("screen_title");
    bind_pair(texts(), actions_title, "text", "إجراءات سريعة وتقارير", "Quick actions and reports");
    body()->addWidget(actions_title);
    auto* actions = new QHBoxLayout;
    auto* attendance = action_button("hr_attendance_report", "توليد تقرير الحضور", "Attendance report", "primary");
    attendance->show();
    actions->addWidget(action_card(this, texts(), attendance, "عرض طباعة لسجل حضور اليوم",
                                   "A printable view of today's attendance"));
    auto* payroll = action_button("hr_payroll_report", "طباعة مسيرات الرواتب", "Print payroll", "primary");
    actions->addWidget(
        action_card(this, texts(), payroll, "كشف رواتب الموظفين للشهر الحالي", "This month's employee payslips"));
    body()->addLayout(actions);
    body()->addStretch();

    connect(refresh_button, &QPushButton::clicked, this, &HrDashboardView::refresh);
    connect(attendance, &QPushButton::clicked, this, &HrDashboardView::print_attendance_report);
    connect(payroll, &QPushButton::clicked, this, &HrDashboardView::print_payroll_report);
    load_rights({"hr_manage"}, [this, payroll] { payroll->setVisible(may("hr_manage")); });
    refresh();
}

void HrDashboardView::refresh() {
    run_calls({{"get_all_employees", Json::array(), {}}, {"get_attendance", Json::array({today_text()}), {}}},
              [this](const Json& results) {
                  double salaries = 0;
                  for (const Json& employee : results[0]) salaries += number_of(employee, "salary");
                  int present = 0;
                  for (const Json& record : results[1]) present += text_of(record, "status") == "present";
                  m_employees->setText(QString::number(results[0].size()));
                  m_present->setText(QString::number(present));
                  m_salaries->setText(money_text(salaries));
              });
}

void HrDashboardView::print_report(std::vector<StoreCall> calls, const QString& no_rows,
                                   std::function<ReportTable(const Json& rows)> table, const std::string& prefix) {
    calls.push_back({"get_setting", Json::array({"store_name", nullptr}), {}});
    run_calls(std::move(calls), [this, no_rows, table = std::move(table), prefix](const Json& results) {
        if (results[0].empty()) {
            show_snack(this, no_rows, SnackKind::Warning);
            return;
        }
        ReportTable report = table(results[0]);
        report.store_name = store_name_of(results[1]);
        report.extracted_at = local_timestamp();
        report.right_to_left = !i18n::is_english();
        std::string html = report_html(report);
        run_work([prefix, html]() -> Json { return write_report(prefix, html).string(); },
                 [this](const Json& path) {
                     if (report_opener) report_opener(path.get<std::string>());
                 },
                 [this](const QString& message) {
                     show_snack(this, pair_text("خطأ في الطباعة: ", "Printing failed: ") + message, SnackKind::Failure);
                 });
    });
}

void HrDashboardView::print_attendance_report() {
    const std::string day = today_text();
    print_report({{"get_attendance", Json::array({day}), {}}},
                 pair_text("لا توجد سجلات حضور لليوم", "There are no attendance records for today"),
                 [day](const Json& rows) {
                     ReportTable report;
                     report.title = utf8(pair_text("تقرير حضور الموظفين - ", "Employee attendance - ")) + day;
                     report.headers = header_texts({{"الموظف", "Employee"}, {"الحالة", "Status"},
                                                    {"وقت الحضور", "Check-in"}, {"وقت الانصراف", "Check-out"},
                                                    {"ملاحظات", "Notes"}});
                     for (const Json& row : rows)
                         report.rows.push_back({text_of(row, "employee_name"),
                                                utf8(attendance_status_text(text_of(row, "status"))),
                                                utf8(or_dash(text_of(row, "check_in"))),
                                                utf8(or_dash(text_of(row, "check_out"))),
                                                utf8(or_dash(text_of(row, "notes")))});
                     return report;
                 },
                 "attendance_report");
}

void HrDashboardView::print_payroll_report() {
    const std::string day = today_text();
    int year = std::stoi(day.substr(0, 4)), month = std::stoi(day.substr(5, 2));
    print_report({{"get_payroll", Json::array({month, year}), {}}},
                 pair_text("لم يتم توليد مسيرات رواتب لهذا الشهر بعد", "No payslips have been generated for this month yet"),
                 [month, year](const Json& rows) {
                     ReportTable report;
                     std::string period = std::to_string(month) + "/" + std::to_string(year);
                     report.title = utf8(pair_text("مسير رواتب الموظفين - شهر ", "Employee payroll - month ")) + period;
                     report.headers = header_texts({{"الموظف", "Employee"}, {"الراتب الأساسي", "Basic salary"},
                                                    {"المكافآت", "Bonuses"}, {"الخصومات", "Deductions"},
                                                    {"صافي الراتب", "Net salary"}, {"الحالة", "Status"}});
                     for (const Json& row : rows)
                         report.rows.push_back({text_of(row, "employee_name"), utf8(money_text(number_of(row, "basic_salary"))),
                                                utf8(money_text(number_of(row, "bonuses"))),
                                                utf8(money_text(number_of(row, "deductions"))),
                                                utf8(money_text(number_of(row, "net_salary"))),
                                                utf8(payslip_status_text(text_of(row, "status")))});
                     return report;
                 },
                 "payroll_report");
}

}  // namespace orvessa::ui::hr
