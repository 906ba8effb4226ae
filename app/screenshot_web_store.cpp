/*
 * Stores the web store's address and keys as settings and adds three local products before
 * navigating, so the screen opens with both in place. Each language change is followed by a wait
 * for background work before the picture is handed to the callback.
 */
#include "app/screenshot_web_store.hpp"

#include <QTest>
#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "ui/common/background.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "ui/shell/main_layout.hpp"

namespace orvessa {
namespace {

void settle() {
    for (int i = 0; i < 4; ++i) ui::finish_background_work();
    // qWait keeps the event loop running, so queued paints are handled; a plain sleep would block
    // them.
    QTest::qWait(300);
}

}  // namespace

int save_web_store_screen(Database& db, ui::WindowContext& context, const WebStoreAccess& store,
                          const std::function<bool(const std::string&)>& save) {
    db.set_setting("ecommerce_url", store.url);
    db.set_setting("ecommerce_consumer_key", store.key);
    db.set_setting("ecommerce_consumer_secret", store.secret);
    // Half the store's products are on the shelves here already, matched by their SKU.
    const char* const local[][4] = {{"زيت زيتون بكر 1 لتر", "WEB-OIL-1", "38", "14"},
                                    {"عسل جبلي 500غ", "WEB-HONEY", "55", "6"},
                                    {"زعتر بلدي 250غ", "WEB-ZAATAR", "15", "0"}};
    // Figures are parsed from text: "38" becomes a sell price of 38 and a cost of 22.8.
    for (const auto& row : local)
        db.call(Actor::local_owner(), "add_product", Json::array(),
                {{"name", row[0]}, {"barcode", row[1]}, {"category_id", nullptr}, {"unit", "قطعة"},
                 {"cost_price", std::stod(row[2]) * 0.6}, {"sell_price", std::stod(row[2])}, {"stock_qty", std::stod(row[3])}});
    int failures = 0;
    ui::apply_language("ar");
    context.main_layout->navigate_to("ecommerce");
    settle();
    // A failed save adds 1 and the run goes on.
    failures += !save("ecommerce_ar.png");
    ui::apply_language("en");
    settle();
    failures += !save("ecommerce_en.png");
    ui::apply_language("ar");
    settle();
    return failures;
}

}  // namespace orvessa
