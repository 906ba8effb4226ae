// The README's pictures of the HR screens, taken from the real window on a demonstration store.
// Skipped unless ORVESSA_HR_SHOTS names a folder; run under a virtual X display:
//   ORVESSA_HR_SHOTS=docs QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x820x24"
//       build/test/tests/ui_tests --gtest_filter='HrShots*'
#include <gtest/gtest.h>

#include <QScreen>
#include <cstdlib>
#include <filesystem>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Fills a store with four employees and two weeks of HR history, then photographs three HR screens
// in Arabic and in English. The base class is given the name of the environment variable, and the
// store is filled through the override it offers. Attendance, loans and payroll go in through the
// same calls the HR tests use, with payroll processed after the rest. Each language pass switches
// the language, opens each section in turn and saves one picture per section with the language in
// its file name.
class HrShots : public ShotsTest {
protected:
    HrShots() : ShotsTest("ORVESSA_HR_SHOTS") {}
    int64_t employee(const char* name, const char* position, double salary, const char* bio) {
        return call("add_employee", Json::array(),
                    {{"name", name}, {"position", position}, {"salary", salary}, {"biometric_id", bio},
                     {"phone", "0599123456"}, {"hire_date", "2025-06-01"}})
            .get<int64_t>();
    }
    void demonstration_store() override {
        int64_t rana = employee("رنا الخطيب", "محاسبة", 3200, "101");
        int64_t samer = employee("سامر عودة", "كاشير", 2600, "102");
        int64_t huda = employee("هدى ناصر", "مشرفة مبيعات", 2900, "103");
        int64_t omar = employee("عمر حداد", "أمين مستودع", 2400, "104");
        for (int day = 2; day <= 13; ++day) {
            // Days below ten get a leading zero, so day 2 becomes 2026-03-02 and sorts and
            // compares like other dates.
            std::string date = std::string("2026-03-") + (day < 10 ? "0" : "") + std::to_string(day);
            call("mark_attendance", Json::array({rana, date}), {{"check_in", "07:58"}, {"check_out", "16:40"}});
            // Days divisible by 3 (3, 6, 9 and 12) get the 08:35 arrival and the other eight get
            // 08:05, so the history is not uniform.
            call("mark_attendance", Json::array({samer, date}), {{"check_in", day % 3 ? "08:05" : "08:35"}, {"check_out", "16:00"}});
        }
        call("mark_attendance", Json::array({omar, "2026-03-09", "absent"}));
        call("mark_attendance", Json::array({rana, "2026-03-15"}), {{"check_in", "07:55"}});
        call("mark_attendance", Json::array({samer, "2026-03-15"}), {{"check_in", "08:32"}});
        call("mark_attendance", Json::array({huda, "2026-03-15", "leave"}), {{"notes", "إجازة سنوية"}});
        int64_t loan = call("add_loan", Json::array({samer, 300, "2026-03-01"}), {{"notes", "سلفة على الراتب"}}).get<int64_t>();
        // Only the first loan is approved; the second keeps the status it was created with, so the
        // two differ.
        call("update_loan_status", Json::array({loan, "approved"}));
        call("add_loan", Json::array({omar, 150, "2026-03-12"}));
        call("process_payroll", Json::array({3, 2026}));
        // The slips exist only after payroll has been processed. Filtering by employee makes the
        // first row hers, and paying just that one leaves the others unpaid for the picture.
        Json slips = call("get_payroll", Json::array({3, 2026, rana}));
        call("update_payroll_status", Json::array({slips[0]["id"], "paid", "2026-03-15"}));
    }
};

TEST_F(HrShots, DashboardAttendanceAndPayrollInArabicAndEnglish) {
    for (const char* language : {"ar", "en"}) {
        ui::apply_language(language);
        // Runs the event loop for 200 ms so the window can redraw in the new language before the
        // first picture.
        QTest::qWait(200);
        const std::string suffix = std::string("_") + language + ".png";
        open_section("hr_dashboard");
        shoot("hr_dashboard" + suffix);
        open_section("attendance");
        shoot("hr_attendance" + suffix);
        open_section("payroll");
        shoot("hr_payroll" + suffix);
        // Leaves the HR sections, so the next language switch happens with the dashboard in front.
        context.main_layout->navigate_to("dashboard");
    }
}

}  // namespace
