// The README's pictures of the dashboard, Orvessa Eye and Accounting AI, from the real window on the demonstration
// store with a week of sales, the month's expenses, a check due tomorrow and some risky habits.
// Skipped unless ORVESSA_INSIGHT_SHOTS names a folder; run under a virtual X display:
//   ORVESSA_INSIGHT_SHOTS=docs QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x820x24"
//       build/test/tests/ui_tests --gtest_filter='InsightShots*'
#include <gtest/gtest.h>

#include <QTabWidget>
#include <cstdio>

#include "store/system/demo_store.hpp"
#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Builds a demonstration store with enough activity for the dashboard, forecast and accounting
// pictures, then photographs them in two languages. Seeding comes first because the later steps
// query products and users from the store. Sales go in two ways: through the invoice call for
// current ones, and as direct table rows where a past date has to be set. Decisions are generated
// last, once the sales, expenses and returns are in place.
class InsightShots : public ShotsTest {
protected:
    InsightShots() : ShotsTest("ORVESSA_INSIGHT_SHOTS") {}
    // Records a one-line cash sale with no tax or discount, so line total, subtotal, total and
    // paid amount are all quantity times price. Six units at 5 would put 30 in each. The product
    // must carry its id and selling price.
    void sell(const Json& product, double quantity) {
        double price = product["sell_price"].get<double>();
        call("create_invoice", Json::array(),
             {{"branch_id", 1}, {"user_id", nullptr}, {"customer_id", nullptr},
              {"items", Json::array({{{"product_id", product["id"]}, {"quantity", quantity}, {"unit_price", price},
                                      {"total", quantity * price}}})},
              {"subtotal", quantity * price}, {"discount_type", "amount"}, {"discount_value", 0}, {"tax_rate", 0},
              {"tax_amount", 0}, {"total", quantity * price}, {"paid_amount", quantity * price}, {"payment_method", "cash"}});
    }
    void demonstration_store() override {
        seed_demo_store(*db);
        // Takes up to four products with more than 20 in stock, well above the largest quantity
        // sold below. COALESCE counts an unset flag as 0, so such products are not dropped, and
        // ordering by id keeps the choice stable.
        Json products = query("SELECT id, sell_price FROM products WHERE stock_qty > 20 AND COALESCE(is_weighted, 0) = 0 "
                              "AND COALESCE(is_service, 0) = 0 ORDER BY id LIMIT 4");
        // Quantities fall from 6 to 3 as the index rises, giving the products different sales. The
        // limit of four rows keeps the quantity positive.
        for (size_t i = 0; i < products.size(); ++i) sell(products[i], 6.0 - static_cast<double>(i));
        // The six days before today, as the till would have left them.
        const double week[] = {420, 380, 510, 640, 590, 760};
        for (int back = 6; back >= 1; --back) {
            char day[32];
            // Back 6 gives 2026-03-09 with the first amount, 420; back 1 gives 2026-03-14 with the
            // last, 760. The array index 6 - back therefore runs oldest to newest.
            std::snprintf(day, sizeof day, "2026-03-%02d 09:00:00", 15 - back);
            conn().execute("INSERT INTO invoices (invoice_number, invoice_type, status, is_posted, subtotal, total, "
                           "exchange_rate, created_at) VALUES (?, 'sale', 'completed', 1, ?, ?, 1, ?)",
                           Json::array({"W-" + std::to_string(back), week[6 - back], week[6 - back], day}));
        }
        const std::pair<const char*, double> expenses[] = {{"إيجار", 1500}, {"رواتب", 2200}, {"كهرباء", 340},
                                                           {"مياه", 90},    {"صيانة", 150},  {"نقل", 120}};
        // Six categories adding up to 4400, all dated the 5th so they fall in the same month as
        // the sales.
        for (const auto& [category, amount] : expenses)
            conn().execute("INSERT INTO expenses (category, amount, exchange_rate, expense_date) VALUES (?, ?, 1, "
                           "'2026-03-05 10:00:00')",
                           Json::array({category, amount}));
        call("add_check", Json::array({{{"check_number", "100245"}, {"bank_name", "بنك فلسطين"}, {"amount", 1250},
                                        {"due_date", "2026-03-15"}, {"type", "incoming"}, {"drawer_name", "سامي"}}}));
        Json cashier = scalar("SELECT id FROM users WHERE username = 'cashier'");
        // The cashier gets six sales of 40 and, on the first two passes, a return of 40 an hour
        // later: 80 returned out of 240 sold, or one third.
        for (int i = 0; i < 6; ++i) {
            conn().execute("INSERT INTO invoices (invoice_number, invoice_type, status, is_posted, subtotal, total, "
                           "user_id, exchange_rate, created_at) VALUES (?, 'sale', 'completed', 1, 40, 40, ?, 1, "
                           "'2026-03-13 12:00:00')",
                           Json::array({"C-" + std::to_string(i), cashier}));
            if (i < 2)
                conn().execute("INSERT INTO returns (return_number, user_id, total, created_at) VALUES (?, ?, 40, "
                               "'2026-03-13 13:00:00')",
                               Json::array({"CR-" + std::to_string(i), cashier}));
        }
        // Has to follow the inserts above, so that the decisions are worked out from the completed
        // sales.
        call("generate_autonomous_profit_decisions", Json::array({30, 60}));
    }
    void in_language(const char* language) {
        ui::apply_language(language);
        // Lets the event loop run for 200 ms so that the window is redrawn before it is
        // photographed.
        QTest::qWait(200);
    }
};

TEST_F(InsightShots, DashboardEyeAndAccountingAiInArabicAndEnglish) {
    for (const char* language : {"ar", "en"}) {
        in_language(language);
        const std::string suffix = std::string("_") + language + ".png";
        // Stops the test if the section does not open, so no picture of the wrong screen is saved
        // under this name.
        ASSERT_NE(open_section("dashboard"), nullptr);
        shoot("dashboard" + suffix);
        ASSERT_NE(open_section("ai_reports"), nullptr);
        shoot("orvessa_eye" + suffix);
        // Index 1 is the forecast tab; the screen stays open and only the page changes for the
        // second picture.
        window->findChild<QTabWidget*>("eye_tabs")->setCurrentIndex(1);
        shoot("orvessa_eye_forecast" + suffix);
        ASSERT_NE(open_section("accounting_ai"), nullptr);
        shoot("accounting_ai" + suffix);
    }
    // The loop ends in English, so Arabic is restored for whatever runs afterwards in the same
    // process.
    in_language("ar");
}

}  // namespace
