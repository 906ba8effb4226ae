// The assistant section on a real store: a command previewed with its confidence, executed only on Execute,
// dropped on Cancel; and the main window's alert monitor reporting low stock through the real assistant.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "tests/support/fake_model_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/assistant/purchase_image_import.hpp"
#include "ui/assistant/assistant_screen.hpp"
#include "ui/assistant/assistant_screens.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/shell/assistant_alerts.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class AssistantScreenTest : public BackofficeTest {
protected:
    ui::assistant::AssistantScreen* open_assistant() {
        auto* screen = dynamic_cast<ui::assistant::AssistantScreen*>(open_section("gemini_assistant"));
        EXPECT_TRUE(screen);
        return screen;
    }
    void type_and_send(ui::assistant::AssistantScreen* screen, const QString& text) {
        auto* input = in<QPlainTextEdit>(screen, "assistant_command_input");
        input->setPlainText(text);
        QTest::keyClick(input, Qt::Key_Return);
        settle(screen);
    }
    QString last_reply(ui::assistant::AssistantScreen* screen) {
        auto* chat = in<QListWidget>(screen, "assistant_chat");
        return chat->count() ? chat->item(chat->count() - 1)->text() : QString();
    }
};

TEST_F(AssistantScreenTest, ACommandIsPreviewedWithItsConfidenceAndRunsOnlyOnExecute) {
    db->set_setting("language", "en");
    as_role("admin");
    auto* screen = open_assistant();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(in<QLabel>(screen, "assistant_status")->text().startsWith("Status: Disabled"));

    type_and_send(screen, "add product Cardamom Coffee price 12 barcode 7001 qty 3");
    EXPECT_EQ(in<QLabel>(screen, "assistant_preview")->text(), "Add product: Cardamom Coffee | Sell 12.00 | Qty 3.00");
    EXPECT_EQ(in<QLabel>(screen, "assistant_confidence")->text(), "Confidence: 0.86");
    EXPECT_TRUE(last_reply(screen).endsWith("Press Execute command."));
    auto* execute = in<QPushButton>(screen, "assistant_execute_command");
    ASSERT_TRUE(execute->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE barcode = '7001'"), 0);

    QTest::mouseClick(execute, Qt::LeftButton);
    settle(screen);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE barcode = '7001' AND stock_qty = 3"), 1);
    EXPECT_TRUE(last_reply(screen).startsWith("Product added successfully")) << ui::utf8(last_reply(screen));
    EXPECT_FALSE(execute->isVisible());
    EXPECT_FALSE(screen->has_pending());
}

TEST_F(AssistantScreenTest, CancelDropsThePreparedCommandAndTrainingNeedsNoModel) {
    db->set_setting("language", "en");
    as_role("admin");
    auto* screen = open_assistant();
    ASSERT_TRUE(screen);
    type_and_send(screen, "add category: Hot Drinks");
    EXPECT_EQ(in<QLabel>(screen, "assistant_confidence")->text(), "Confidence: 0.90");
    QTest::mouseClick(in<QPushButton>(screen, "assistant_cancel_command"), Qt::LeftButton);
    EXPECT_EQ(last_reply(screen), "Prepared command canceled.");
    EXPECT_FALSE(screen->has_pending());
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE name = 'Hot Drinks'"), 0);

    QTest::mouseClick(in<QPushButton>(screen, "assistant_full_training"), Qt::LeftButton);
    settle(screen);
    EXPECT_TRUE(last_reply(screen).startsWith("Orvesa POS Full Training Program:"));
    QTest::mouseClick(in<QPushButton>(screen, "assistant_voice"), Qt::LeftButton);
    settle(screen);
    EXPECT_EQ(last_reply(screen), "Voice input is disabled in settings.");
}

TEST_F(AssistantScreenTest, TheAlertMonitorReportsLowStockThroughTheAssistant) {
    db->set_setting("gemini_enabled", "1");
    call("add_product", Json::array(),
         {{"name", "Flour"}, {"barcode", "4001"}, {"category_id", nullptr}, {"unit", "bag"}, {"cost_price", 5},
          {"sell_price", 9}, {"stock_qty", 1}, {"min_stock_qty", 10}});
    as_role("admin");
    context.assistant = ui::make_window_assistant(context);
    std::vector<ui::AssistantAlert> delivered;
    ui::AssistantAlerts monitor(context, [&](const std::vector<ui::AssistantAlert>& alerts) {
        delivered.insert(delivered.end(), alerts.begin(), alerts.end());
    }, nullptr);
    monitor.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            ui::finish_background_work();
            return !delivered.empty();
        },
        5000));
    bool low_stock = false;
    for (const ui::AssistantAlert& alert : delivered) low_stock = low_stock || alert.key == "low_stock_1";
    EXPECT_TRUE(low_stock);
}

TEST_F(AssistantScreenTest, APurchaseImageIsReviewedThenBookedOnExecute) {
    FakeModelServer model;
    db->set_setting("gemini_enabled", "1");
    db->set_setting("gemini_api_key", "ui-test-key");
    db->set_setting("gemini_base_url", model.base_url());
    model.answer(":generateContent",
                 {200, FakeModelServer::content_answer(
                           R"({"supplier_name":"Al Noor Trading Co.","invoice_number":"INV-5521","total":153,
                               "items":[{"name":"Olive Oil 1L","quantity":6,"unit_price":25.5}]})")});
    as_role("admin");
    const QString image = QString::fromStdString(
        (source_file_path(__FILE__).parent_path().parent_path().parent_path() / "ai" / "fixtures" / "purchase_invoice.png").string());
    ui::assistant::install_purchase_image_import([image](QWidget*) { return image; });
    auto* purchases = open_section("purchases");
    ASSERT_TRUE(purchases);
    QTest::mouseClick(in<QPushButton>(purchases, "purchase_image"), Qt::LeftButton);
    auto* dialog = purchases->findChild<ui::assistant::PurchaseImageDialog*>("purchase_image_dialog");
    ASSERT_TRUE(dialog);
    settle(purchases);
    EXPECT_TRUE(in<QLabel>(dialog, "purchase_image_summary")->text().contains("INV-5521"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchases"), 0);  // nothing is booked before Execute
    QTest::mouseClick(in<QPushButton>(dialog, "purchase_image_execute"), Qt::LeftButton);
    settle(purchases);
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchases WHERE total = 153"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Olive Oil 1L' AND stock_qty = 6"), 1);
}

}  // namespace
