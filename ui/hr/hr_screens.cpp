#include "ui/hr/hr_screens.hpp"

#include "ui/hr/hr_dashboard_view.hpp"
#include "ui/common/screen.hpp"

namespace orvessa::ui {

namespace hr {
Screen* make_hr_dashboard_view(const ScreenArgs& args) { return new HrDashboardView(args); }
}  // namespace hr

void register_hr_screens() {
    register_screen("hr_dashboard", hr::make_hr_dashboard_view);
    register_screen("employees", hr::make_employees_view);
    register_screen("attendance", hr::make_attendance_view);
    register_screen("loans", hr::make_loans_view);
    register_screen("payroll", hr::make_payroll_view);
}

}  // namespace orvessa::ui
