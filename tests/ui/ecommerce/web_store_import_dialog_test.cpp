// The products screen's import dialog against the fake Shopify and WooCommerce stores: the platform's fields,
// the running text, success closing the dialog with the catalog filled, and a refusal shown in red.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/support/fake_web_store.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/backoffice/web_store_import_dialog.hpp"
#include "ui/common/background.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Drives the import dialog through its widgets and checks what reaches the catalog. Setup builds
// the dialog on the fixture's database with a callback that counts catalog reloads. Each test then
// puts a product in the fake store, fills the fields, clicks the sync button and waits for the
// background work before judging the outcome. The dialog must be shown before field visibility is
// checked, because a child of a hidden window counts as invisible.
class WebStoreImportDialogTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        dialog = std::make_unique<ui::WebStoreImportDialog>(db.get(), Actor::local_owner(), 1, [this] { ++reloads; }, nullptr);
    }
    template <class T>
    T* part(const char* name) {
        // Looks a widget up by object name and type; findChild gives null when either does not
        // match, and the tests use the result directly.
        return dialog->findChild<T*>(name);
    }
    FakeWebStore web;
    std::unique_ptr<ui::WebStoreImportDialog> dialog;
    int reloads = 0;
};

TEST_F(WebStoreImportDialogTest, ShopifyImportClosesTheDialogAndAWrongKeyIsShown) {
    web.add_shopify_product({{"id", 1}, {"title", "Olive oil"},
                             {"variants", Json::array({{{"title", "Default Title"}, {"sku", "OIL"}, {"price", "30.00"},
                                                        {"inventory_quantity", 8}}})}});
    dialog->show();
    part<QComboBox>("platform")->setCurrentIndex(1);
    EXPECT_FALSE(part<QLineEdit>("api_secret")->isVisible());
    part<QLineEdit>("store_url")->setText(ui::qs(web.url()));
    part<QLineEdit>("api_key")->setText("shpat_wrong");
    part<QPushButton>("sync_now")->click();
    // Read before the background work is waited for, so this catches the button text while the
    // import is still pending.
    EXPECT_EQ(part<QPushButton>("sync_now")->text(), "جاري المزامنة...");
    ui::finish_background_work();
    EXPECT_TRUE(part<QLabel>("ecommerce_sync_message")->text().startsWith("❌ فشل: Error: 401 - "));
    EXPECT_TRUE(dialog->isVisible());

    // The refused dialog is still open, so only the key is replaced and the same dialog is used
    // again.
    part<QLineEdit>("api_key")->setText(FakeWebStore::kToken);
    part<QPushButton>("sync_now")->click();
    ui::finish_background_work();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Two syncs ran but the count is 1: the refused one did not trigger the reload callback.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(call("get_product_by_barcode", Json::array({"OIL"}))["name"], "Olive oil");
}

TEST_F(WebStoreImportDialogTest, WooCommerceAskForKeyAndSecret) {
    web.add_woo_product({{"name", "Honey"}, {"sku", "H"}, {"price", "18"}, {"stock_quantity", 3}});
    dialog->show();
    EXPECT_TRUE(part<QLineEdit>("api_secret")->isVisible());
    // The trailing slash is deliberate input: the import has to succeed with an address typed that
    // way.
    part<QLineEdit>("store_url")->setText(ui::qs(web.url() + "/"));
    part<QLineEdit>("api_key")->setText(FakeWebStore::kKey);
    part<QLineEdit>("api_secret")->setText(FakeWebStore::kSecret);
    part<QPushButton>("sync_now")->click();
    ui::finish_background_work();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(call("get_product_by_barcode", Json::array({"H"}))["stock_qty"], 3);
}

}  // namespace
