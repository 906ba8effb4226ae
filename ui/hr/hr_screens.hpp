// The screens of the human-resources section, registered with the shell.
#pragma once

namespace orvessa::ui {
struct ScreenArgs;
class Screen;

void register_hr_screens();

namespace hr {
Screen* make_hr_dashboard_view(const ScreenArgs& args);
Screen* make_employees_view(const ScreenArgs& args);
Screen* make_attendance_view(const ScreenArgs& args);
Screen* make_loans_view(const ScreenArgs& args);
Screen* make_payroll_view(const ScreenArgs& args);
}  // namespace hr

}  // namespace orvessa::ui
