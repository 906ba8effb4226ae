// The Qt helper: bound texts of a small screen follow a language switch, and Qt's tr() is served.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "i18n/qt/text_bindings.hpp"
#include "i18n/translate.hpp"
#include "tests/i18n/language_fixture.hpp"

using namespace orvessa::i18n;

namespace {

// Runs real Qt widgets, by default without a display, to check that bound texts follow the
// language. Each test gets the shared application and the Arabic translator from SetUp; most then
// build a SmallScreen, call switch_language, run the event loop and read the widgets back.
// Language and layout direction belong to the whole process, so TearDown returns to Arabic before
// the next test.
QApplication& application() {
    // QApplication keeps referring to argc and argv for its whole life, hence the statics.
    static int argc = 1;
    static char name[] = "i18n_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // The platform is read when the application is constructed, so it must be set before that;
        // a value already in the environment is kept.
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A screen as screens are written: Arabic texts bound once when the widgets are made.
struct SmallScreen {
    SmallScreen() : window(std::make_unique<QWidget>()) {
        auto* layout = new QVBoxLayout(window.get());
        title = new QLabel(window.get());
        save = new QPushButton(window.get());
        search = new QLineEdit(window.get());
        kinds = new QComboBox(window.get());
        layout->addWidget(title);
        layout->addWidget(save);
        layout->addWidget(search);
        layout->addWidget(kinds);
        texts = new TextBindings(window.get());
        texts->bind(title, "text", "نقطة البيع");
        texts->bind_key(save, "text", "save");
        texts->bind(save, "toolTip", "تسجيل الخروج");
        texts->bind_key(search, "placeholderText", "search_name_barcode");
        // The callback runs again on a switch, so it clears first; otherwise old entries would
        // stay in front of the new ones. It captures this, so the screen must stay where it was
        // built.
        texts->bind_custom(kinds, [this] {
            kinds->clear();
            kinds->addItem(to_qstring(tr("كاشير")));
            kinds->addItem(to_qstring(tr("المستخدم")));
        });
    }
    // Owns the widgets through Qt's parent links; the raw pointers below are valid only while the
    // window lives.
    std::unique_ptr<QWidget> window;
    QLabel* title;
    QPushButton* save;
    QLineEdit* search;
    QComboBox* kinds;
    TextBindings* texts;
};

class TextBindingsTest : public orvessa::testing::LanguageTest {
protected:
    void SetUp() override {
        // The application object has to exist before a translator is installed or a widget is
        // made.
        application();
        install_arabic_translator();
    }
    void TearDown() override {
        // Goes back through the Qt helper first, so that the layout direction follows; the base
        // class then resets the currency as well.
        switch_language("ar");
        LanguageTest::TearDown();
    }
};

}  // namespace

TEST_F(TextBindingsTest, ALanguageSwitchRetranslatesTheBoundTextsAndMirrorsTheLayout) {
    // Starts from right-to-left explicitly, so that the later left-to-right result is a real
    // change.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    SmallScreen screen;
    screen.window->show();
    EXPECT_EQ(screen.title->text(), QString("نقطة البيع"));
    EXPECT_EQ(screen.save->text(), QString("حفظ"));

    switch_language("en");
    QApplication::processEvents();  // Qt delivers LanguageChange to the windows through the event loop
    EXPECT_EQ(screen.title->text(), QString("Point of Sale"));
    EXPECT_EQ(screen.save->text(), QString("Save"));
    EXPECT_EQ(screen.save->toolTip(), QString("Logout"));
    EXPECT_EQ(screen.search->placeholderText(), QString("Search by name or barcode"));
    EXPECT_EQ(screen.kinds->itemText(1), QString("User"));
    EXPECT_EQ(screen.kinds->count(), 2);
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(screen.window->layoutDirection(), Qt::LeftToRight);

    switch_language("ar");
    QApplication::processEvents();
    EXPECT_EQ(screen.title->text(), QString("نقطة البيع"));
    EXPECT_EQ(screen.kinds->itemText(0), QString("كاشير"));
    EXPECT_EQ(screen.window->layoutDirection(), Qt::RightToLeft);
}

TEST_F(TextBindingsTest, AnUnknownCodeChangesNothing) {
    SmallScreen screen;
    switch_language("fr");
    // Lets any pending language event arrive before the texts are checked for staying as they
    // were.
    QApplication::processEvents();
    EXPECT_EQ(get_language(), "ar");
    EXPECT_EQ(screen.title->text(), QString("نقطة البيع"));
}

TEST_F(TextBindingsTest, ADeletedWidgetIsSkippedOnTheNextSwitch) {
    SmallScreen screen;
    // Deleting a child also takes it off its parent's list, so the window will not delete it
    // again; only its binding is left for the switch to pass over.
    delete screen.search;
    switch_language("en");
    QApplication::processEvents();
    EXPECT_EQ(screen.title->text(), QString("Point of Sale"));
}

TEST_F(TextBindingsTest, QtTrServesArabicSourceTextsInEnglishOnly) {
    // With Arabic active the source text comes back as it is; in English the translator answers
    // for it. Qt returns the source text when no translator knows it, as with "&Cancel".
    EXPECT_EQ(QCoreApplication::translate("Screen", "نقطة البيع"), QString("نقطة البيع"));
    switch_language("en");
    EXPECT_EQ(QCoreApplication::translate("Screen", "نقطة البيع"), QString("Point of Sale"));
    EXPECT_EQ(QCoreApplication::translate("QDialogButtonBox", "&Cancel"), QString("&Cancel"));  // Qt's own stay
}
