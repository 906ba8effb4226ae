// The HR dashboard: head counts, today's attendance, the monthly salary mass, and the two printable reports.
#pragma once
#include "ui/common/backoffice_screen.hpp"
#include "ui/hr/hr_report.hpp"

class QLabel;

namespace orvessa::ui::hr {

class HrDashboardView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit HrDashboardView(const ScreenArgs& args);
    void refresh();
    void on_reopen() override { refresh(); }
    void print_attendance_report();
    void print_payroll_report();
    // How a report page reaches the printer: the system's default handler unless replaced (tests).
    ReportOpener report_opener;

private:
    // Builds the page on a worker from the rows `calls` return; `no_rows` is said when there are none.
    void print_report(std::vector<StoreCall> calls, const QString& no_rows,
                      std::function<ReportTable(const Json& rows)> table, const std::string& prefix);

    QLabel* m_employees = nullptr;
    QLabel* m_present = nullptr;
    QLabel* m_salaries = nullptr;
};

}  // namespace orvessa::ui::hr
