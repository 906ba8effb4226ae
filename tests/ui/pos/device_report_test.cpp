// The line a cashier reads after a sale, for each way the receipt printer and the drawer can end.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.hpp"
#include "ui/pos/checkout/device_report.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::ui::pos;

namespace {

using Kind = DeviceOutcome::Kind;

// Checks the line of text and the warning flag that device_report makes from a sale message and
// two optional outcomes, one for the printer and one for the drawer. Each ReportCase row is one
// run of the parameterised test, which compares the whole English line exactly. The constants
// below are shared by the rows, so changing one of them changes every row that names it.
struct ReportCase {
    const char* name;
    // No outcome at all is a different input from a NotSetUp outcome, but either one adds nothing
    // to the line when no file was kept.
    std::optional<DeviceOutcome> print;
    std::optional<DeviceOutcome> drawer;
    const char* expected;  // the whole line, in English
    bool warning;
};

class DeviceReportTest : public ::testing::TestWithParam<ReportCase> {
protected:
    void SetUp() override {
        orvessa::testing::qt_application();
        ui::apply_language("en");
    }
    // The language is set for the whole process, so Arabic is put back for tests that compare
    // Arabic text.
    void TearDown() override { ui::apply_language("ar"); }
};

TEST_P(DeviceReportTest, SaysWhatTheDevicesDidInOneLine) {
    const ReportCase& c = GetParam();
    DeviceReport report = device_report("Operation completed successfully", c.print, c.drawer);
    EXPECT_EQ(ui::utf8(report.text), c.expected);
    EXPECT_EQ(report.warning, c.warning);
}

const DeviceOutcome kDone{};
const DeviceOutcome kKeptAsA4{Kind::NotSetUp, "", "", "invoice_full_INV-1.pdf"};
const DeviceOutcome kNothingHere{Kind::NotSetUp, "", "", ""};
// The error has two lines and the expected text holds just the first, "connection refused".
const DeviceOutcome kPrinterDown{Kind::Failed, "EPSON_TM20", "connection refused\nlp: detail", "invoice_full_INV-1.pdf"};
const DeviceOutcome kDrawerStuck{Kind::Failed, "/dev/ttyS0", "no answer", ""};

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceReportTest,
    ::testing::Values(
        ReportCase{"printed", kDone, kDone, "Operation completed successfully", false},
        ReportCase{"no_printer", kKeptAsA4, kNothingHere,
                   "Operation completed successfully — saved, receipt kept as A4: invoice_full_INV-1.pdf", false},
        ReportCase{"fast_cash_without_drawer", std::nullopt, kNothingHere, "Operation completed successfully", false},
        ReportCase{"printer_down", kPrinterDown, kDone,
                   "Operation completed successfully — The printer \"EPSON_TM20\" did not respond: connection refused; "
                   "receipt kept as A4: invoice_full_INV-1.pdf",
                   true},
        ReportCase{"drawer_stuck", std::nullopt, kDrawerStuck,
                   "Operation completed successfully — The cash drawer \"/dev/ttyS0\" did not open: no answer", true}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

}  // namespace
