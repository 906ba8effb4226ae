// The README's pictures of the production and approvals screens, taken from the real window on a
// demonstration store. Skipped unless ORVESSA_PRODUCTION_SHOTS names a folder; run under a virtual X display:
//   ORVESSA_PRODUCTION_SHOTS=docs QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x820x24"
//       build/test/tests/ui_tests --gtest_filter='ProductionShots*'
#include <gtest/gtest.h>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Fills a demonstration store and takes pictures of the production and approvals screens in Arabic
// and then in English. The base class is given the name of the environment variable that switches
// the pictures on, and demonstration_store supplies the data for it. The orders are made in
// different stages and two approval requests are left waiting, so that both screens have rows to
// show.
class ProductionShots : public ShotsTest {
protected:
    ProductionShots() : ShotsTest("ORVESSA_PRODUCTION_SHOTS") {}
    int64_t product(const char* name, const char* barcode, Json extra) {
        Json kwargs = {{"name", name}, {"barcode", barcode}, {"unit", "كغ"}, {"sell_price", 30}, {"category_id", nullptr}, {"cost_price", 0}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("add_product", Json::array(), kwargs).get<int64_t>();
    }
    // The components are totals for the whole order, not amounts for one piece. The labour and
    // other costs are the same for each order, and the product's cost price is updated from the
    // order.
    Json order(int64_t made, double quantity, Json components, const char* status, double waste = 0) {
        return call("add_production_order", Json::array(),
                    {{"product_id", made}, {"quantity", quantity}, {"labor_cost", 40}, {"other_costs", 15},
                     {"components", components}, {"status", status}, {"waste_quantity", waste},
                     {"update_cost_price", true}});
    }
    void demonstration_store() override {
        int64_t flour = product("طحين أبيض", "9001", {{"is_raw_material", 1}, {"cost_price", 2.4}, {"stock_qty", 400}});
        int64_t sugar = product("سكر ناعم", "9002", {{"is_raw_material", 1}, {"cost_price", 3.1}, {"stock_qty", 120}});
        int64_t butter = product("زبدة", "9003", {{"is_raw_material", 1}, {"cost_price", 18}, {"stock_qty", 40}});
        int64_t cake = product("كعكة الشوكولاتة", "8001", {{"cost_price", 0}});
        int64_t biscuits = product("بسكويت بالزبدة", "8002", {{"cost_price", 0}});
        // These are amounts for one cake. The order for 20 cakes below therefore lists 10 flour, 4
        // sugar and 2 butter, and the one for 12 lists 6, 2.4 and 1.2.
        const std::pair<int64_t, double> recipe[] = {{flour, 0.5}, {sugar, 0.2}, {butter, 0.1}};
        for (const auto& [component, quantity] : recipe)
            call("set_product_component", Json::array({cake, component, quantity}));
        auto lines = [](std::initializer_list<std::pair<int64_t, double>> items) {
            Json out = Json::array();
            for (auto [id, qty] : items) out.push_back({{"id", id}, {"qty", qty}});
            return out;
        };
        // The completed orders come first, and the third order is the one that the cancel request
        // below names, so the order of these calls matters.
        order(cake, 20, lines({{flour, 10}, {sugar, 4}, {butter, 2}}), "completed", 1);
        order(biscuits, 50, lines({{flour, 15}, {butter, 3}}), "completed");
        order(cake, 12, lines({{flour, 6}, {sugar, 2.4}, {butter, 1.2}}), "materials_issued");
        order(biscuits, 30, lines({{flour, 9}, {butter, 1.8}}), "released");
        order(cake, 8, lines({{flour, 4}, {sugar, 1.6}}), "draft");
        call("add_user", Json::array({"worker", "pw-worker-1", "سامر الخطيب", "manager", 1}));
        // The requests need the id of the user who asks, so it is read back by user name.
        Json worker = query("SELECT id FROM users WHERE username = 'worker'")[0]["id"];
        // The request names order 3, the 12 cakes with their materials issued. The number is given
        // as text and is not read from that order.
        call("request_manager_approval", Json::array({"production_cancel", Json{{"order_id", 3}, {"production_number", "PRD-20260315-00003"}}, worker}));
        call("request_manager_approval", Json::array({"period_close", Json{{"start_date", "2026-02-01"}, {"end_date", "2026-02-28"}}, worker}));
    }
};

TEST_F(ProductionShots, ProductionAndApprovalsInArabicAndEnglish) {
    for (const char* language : {"ar", "en"}) {
        // The language changes while the window is open, and the short wait lets the screens take
        // the new texts before a picture is taken.
        ui::apply_language(language);
        QTest::qWait(200);
        // The language goes into the file name, as in production_ar.png, so the second pass does
        // not write over the first.
        const std::string suffix = std::string("_") + language + ".png";
        open_section("production");
        shoot("production" + suffix);
        open_section("approvals");
        shoot("approvals" + suffix);
        // Leaving for the dashboard makes the next pass enter the production screen from another
        // view.
        context.main_layout->navigate_to("dashboard");
    }
}

}  // namespace
