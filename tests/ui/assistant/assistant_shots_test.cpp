// The README's pictures of the assistant section, from the real window on the demonstration store: a training
// brief, then a product command previewed with its confidence, waiting for Execute or Cancel.
// Skipped unless ORVESSA_ASSISTANT_SHOTS names a folder; run under a virtual X display:
//   ORVESSA_ASSISTANT_SHOTS=docs QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x820x24"
//       build/test/tests/ui_tests --gtest_filter='AssistantShots*'
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>

#include "store/system/demo_store.hpp"
#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/assistant/assistant_screen.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class AssistantShots : public ShotsTest {
protected:
    AssistantShots() : ShotsTest("ORVESSA_ASSISTANT_SHOTS") {}
    void demonstration_store() override {
        seed_demo_store(*db);
        db->set_setting("gemini_enabled", "1");
        db->set_setting("gemini_api_key", "demo-key");
    }
};

TEST_F(AssistantShots, TheAssistantInArabicAndEnglish) {
    const std::pair<const char*, std::vector<const char*>> rounds[] = {
        {"ar", {"تدريب نقطة البيع", "أضف منتج قهوة عربية سعر 12.5 باركود 7001 كمية 10"}},
        {"en", {"training please", "add product Arabic Coffee price 12.5 barcode 7001 qty 10"}},
    };
    for (const auto& [language, commands] : rounds) {
        db->set_setting("language", language);
        ui::apply_language(language);
        QTest::qWait(200);
        auto* screen = dynamic_cast<ui::assistant::AssistantScreen*>(open_section("gemini_assistant"));
        ASSERT_TRUE(screen);
        screen->cancel_pending();
        screen->findChild<QListWidget*>("assistant_chat")->clear();
        for (const char* command : commands) {
            screen->submit(command);
            settle(screen);
        }
        screen->on_reopen();
        settle(screen);
        shoot(std::string("assistant_") + language + ".png");
    }
    db->set_setting("language", "ar");
    ui::apply_language("ar");
}

}  // namespace
