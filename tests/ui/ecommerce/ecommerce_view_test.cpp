// The web store screen in the real window on a real store, against the fake WooCommerce store on loopback:
// figures and product cards, the orders card, settings saved as typed, import and export with their result
// line, "sync this item", and the timed reload that waits longer after a failure.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>

#include "net/webstore/ecommerce_engine.hpp"
#include "tests/support/fake_web_store.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/common/background.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/ecommerce/ecommerce_view.hpp"
#include "ui/ecommerce/web_product_card.hpp"
#include "ui/shell/main_layout.hpp"

using namespace orvessa;
using namespace orvessa::testing;
using namespace std::chrono_literals;

namespace {

class EcommerceViewTest : public ShellTest {
protected:
    // Address and keys are stored before the window opens, so the screen's first load already
    // talks to the fake store. The three web products cover a link by id, a match by SKU and no
    // local match.
    void SetUp() override {
        ShellTest::SetUp();
        finish_first_run();
        db->set_setting("ecommerce_url", web.url());
        db->set_setting("ecommerce_consumer_key", FakeWebStore::kKey);
        db->set_setting("ecommerce_consumer_secret", FakeWebStore::kSecret);
        tea_web = web.add_woo_product({{"name", "Green tea"}, {"sku", "GT"}, {"price", "12.00"}, {"manage_stock", true}, {"stock_quantity", 5}});
        web.add_woo_product({{"name", "Coffee beans"}, {"sku", "CB"}, {"price", "30.00"}, {"manage_stock", true}, {"stock_quantity", 2}});
        web.add_woo_product({{"name", "Gift card"}, {"sku", ""}, {"price", "50.00"}});
        // Tea is linked by its store id, coffee by its SKU; the gift card has no local product.
        tea = call("add_product", Json::array(), {{"name", "شاي أخضر"}, {"barcode", "T-1"}, {"category_id", 1}, {"unit", "قطعة"},
                                                  {"cost_price", 4}, {"sell_price", 11}, {"stock_qty", 10}}).get<int64_t>();
        // Storing the web id is what links the tea: its barcode "T-1" and the web SKU "GT" do not
        // match.
        call("update_product", Json::array(), {{"product_id", tea}, {"web_id", tea_web}});
        // The barcode equals the web SKU "CB", which is the only link to the coffee. Its stock of
        // 0 feeds the out-of-stock figure and the warning colour on its card.
        call("add_product", Json::array(), {{"name", "بن"}, {"barcode", "CB"}, {"category_id", 1}, {"unit", "قطعة"},
                                            {"cost_price", 20}, {"sell_price", 28}, {"stock_qty", 0}});
        // One web order for seven teas. With ten in local stock, a single delivery order leaves
        // three.
        web.set_woo_orders(Json::array({{{"id", 5001}, {"status", "processing"}, {"date_created", "2026-03-14T09:15:42"},
                                         {"total", "84.00"}, {"currency", "ILS"}, {"shipping_total", "0"},
                                         {"billing", {{"first_name", "Sami"}, {"phone", "0599333444"}}},
                                         {"line_items", Json::array({{{"product_id", tea_web}, {"name", "Green tea"},
                                                                       {"quantity", 7}, {"price", 12}, {"total", "84.00"}}})}}}));
        open_window();
        login("admin", "s3cret-Admin");
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
        context.main_layout->navigate_to("ecommerce");
        settle();
    }
    // Runs several rounds because the outcome of one piece of background work can start the next,
    // such as a reload after an import.
    static void settle() {
        for (int i = 0; i < 4; ++i) ui::finish_background_work();
    }
    ui::EcommerceView* view() { return find<ui::EcommerceView>("ecommerce_view"); }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    // Searches again at each call, since a search or reload may change which cards exist. Pointers
    // kept from before a reload should not be relied on.
    std::vector<ui::WebProductCard*> cards() {
        auto found = view()->findChildren<ui::WebProductCard*>("web_product_card");
        return {found.begin(), found.end()};
    }
    // Compares with the name in the web store, not the Arabic local one, and gives null when no
    // card carries it.
    ui::WebProductCard* card_named(const QString& name) {
        for (auto* card : cards())
            if (card->findChild<QLabel*>("web_product_name")->text() == name) return card;
        return nullptr;
    }

    FakeWebStore web;
    // The tea's id in the web store; the field below holds its id in the local store. Both are
    // zero until SetUp has created the products.
    int64_t tea_web = 0;
    int64_t tea = 0;
};

TEST_F(EcommerceViewTest, ShowsTheFiguresTheCardsAndTheOrders) {
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(text("figure_products"), "3");
    EXPECT_EQ(text("figure_linked"), "2");
    EXPECT_EQ(text("figure_out_of_stock"), "2");  // coffee (0 here) and the unlinked gift card
    // Compares only the beginning, so a currency after the amount does not matter.
    EXPECT_TRUE(text("figure_value").startsWith("40.00"));  // 10 x 4 + 0 x 20
    ASSERT_EQ(cards().size(), 3u);
    auto* tea_card = card_named("Green tea");
    ASSERT_NE(tea_card, nullptr);
    EXPECT_EQ(tea_card->findChild<QLabel*>("web_product_badge")->text(), "مربوط");
    EXPECT_EQ(tea_card->findChild<QLabel*>("web_product_local_stock")->text(), "مخزون البرنامج: 10.00");
    auto* gift = card_named("Gift card");
    EXPECT_EQ(gift->findChild<QLabel*>("web_product_badge")->text(), "غير مربوط");
    EXPECT_EQ(gift->findChild<QLabel*>("web_product_sku")->text(), "SKU: -");
    // A local stock of zero gives the stock label the "error" variant.
    EXPECT_EQ(card_named("Coffee beans")->findChild<QLabel*>("web_product_local_stock")->property("variant").toString(), "error");

    auto orders = view()->findChildren<QFrame*>("ecommerce_order");
    ASSERT_EQ(orders.size(), 1);
    QStringList shown;
    for (auto* label : orders[0]->findChildren<QLabel*>()) shown << label->text();
    // The full list of texts must match, so a further label on the card would fail here. The time
    // is cut to the minute: 09:15:42 shows as 09:15.
    EXPECT_EQ(shown, (QStringList{"#5001", "2026-03-14T09:15", "84.00 ILS"}));
    // Made a delivery order twice: one local order, the tea's stock taken once.
    for (int i = 0; i < 2; ++i) {
        // The card found before the loop is used in both turns, so it has to survive the first
        // click and the work that follows.
        orders[0]->findChild<QPushButton*>("ecommerce_order_delivery")->click();
        settle();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoices WHERE web_order_id = 5001 AND order_type = 'delivery'"), 1);
    // 10 - 7 = 3. Taking the stock a second time would have given -4.
    EXPECT_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", {tea}), 3);

    // The secret is hidden until revealed.
    auto* secret = find<QLineEdit>("ecommerce_consumer_secret");
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    find<QPushButton>("ecommerce_reveal_secret")->click();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
}

TEST_F(EcommerceViewTest, SearchAndSettingsFollowTheTyping) {
    QTest::keyClicks(find<QLineEdit>("ecommerce_search"), "coffee");
    // The search waits until typing has paused for the quiet time. The extra 100 ms lets that
    // timer run out before the background work is awaited.
    QTest::qWait(ui::EcommerceView::kSearchQuietMs + 100);
    settle();
    ASSERT_EQ(cards().size(), 1u);
    // The word went to the web store as a query parameter, so the store does the filtering and not
    // the screen.
    EXPECT_EQ(web.requests_to("GET", "/wp-json/wc/v3/products").back().query.at("search"), "coffee");

    // The typed "2" is added to the key already in the field. The change is saved without a save
    // button and leaves a key that the store does not accept.
    QTest::keyClicks(find<QLineEdit>("ecommerce_consumer_key"), "2");
    find<QCheckBox>("ecommerce_sync_stock")->click();
    settle();
    EXPECT_EQ(setting("ecommerce_consumer_key"), std::string(FakeWebStore::kKey) + "2");
    EXPECT_EQ(setting("ecommerce_sync_stock"), "0");
    // The test uses the settings just saved, so the wrong key shows up as a 401 from the store.
    find<QPushButton>("ecommerce_test")->click();
    settle();
    EXPECT_EQ(text("ecommerce_test_result"), "خطأ في الاتصال: 401");
}

TEST_F(EcommerceViewTest, ImportExportAndSyncThisItemReachTheStore) {
    find<QPushButton>("ecommerce_import")->click();
    // Read before settle(): the click only starts the work, and the progress text stands until the
    // result replaces it.
    EXPECT_EQ(text("ecommerce_result"), "جاري الاستيراد...");
    settle();
    EXPECT_EQ(text("ecommerce_result"), "تم استيراد/تحديث 3 منتج");
    // The gift card had no local product before; the import created one and linked it, so the
    // figure rises from 2 to 3.
    EXPECT_EQ(text("figure_linked"), "3");
    // The import takes the web store's quantity, so the tea goes from 10 to 5.
    EXPECT_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", {tea}), 5);

    find<QPushButton>("ecommerce_export")->click();
    settle();
    EXPECT_EQ(text("ecommerce_result"), "تم تحديث مخزون 3 منتج في الموقع");

    card_named("Green tea")->findChild<QPushButton*>("web_product_sync")->click();
    // The push runs in the engine's own queue, so the test waits for that queue, for at most ten
    // seconds, before it counts requests.
    ASSERT_TRUE(net::get_ecommerce_engine(*db)->wait_for_pushes(10s));
    // Exactly one PUT to the tea's own address: the bulk export before it did not send one there.
    EXPECT_EQ(web.requests_to("PUT", "/wp-json/wc/v3/products/" + std::to_string(tea_web)).size(), 1u);
}

TEST_F(EcommerceViewTest, TheTimedReloadWaitsLongerAfterAFailure) {
    EXPECT_EQ(view()->next_refresh_ms(), ui::EcommerceView::kRefreshMs);
    // From here on the fake store answers with status 500, so the reload started by the button
    // fails.
    web.force_status(500);
    find<QPushButton>("ecommerce_refresh")->click();
    settle();
    // After a failure the pause is added to the normal interval and does not replace it.
    EXPECT_EQ(view()->next_refresh_ms(), ui::EcommerceView::kRefreshMs + ui::EcommerceView::kErrorPauseMs);
    EXPECT_EQ(text("ecommerce_empty"), "لا توجد منتجات متجر متاحة حالياً");
    context.main_layout->navigate_to("dashboard");
    settle();
    // The view still exists after leaving the section and can be asked; -1 means that no reload is
    // scheduled.
    EXPECT_EQ(view()->next_refresh_ms(), -1);  // nothing reloads while the screen is not shown
}

}  // namespace
