// First-run setup and login driven through the real screens on a real store.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "i18n/language.hpp"
#include "tests/ui/ui_fixture.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/login_screen.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/shell/setup_wizard.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {
// Takes a store from its first start to a signed-in main window by clicking and typing in the real
// screens, then checks refusals, access codes, language, currency and account linking. Tests that
// begin at the login call finish_first_run before open_window, since an unfinished store is held
// on the setup screen. Background work is drained before its result is read, and route changes are
// waited for. Texts are mostly read through text_of, which uses the text property, so labels and
// buttons are treated alike and a missing widget shows up as "<missing>".
QString text_of(QWidget* widget) { return widget ? widget->property("text").toString() : QString("<missing>"); }
}  // namespace

TEST_F(ShellTest, FirstRunSetupThenPreferencesThenPasswordLoginReachTheMainWindow) {
    open_window();
    window->go("/login");  // the setup guard keeps a fresh store on the setup screen
    EXPECT_EQ(window->route(), "/setup");

    QTest::mouseClick(find<QPushButton>("tile_new_store"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("create_store"), Qt::LeftButton);  // empty password refused
    EXPECT_TRUE(find<QLabel>("admin_password_error")->isVisibleTo(window.get()));
    // The refused attempt must not mark the setup as done, or the store would be left without its
    // admin password.
    EXPECT_EQ(setting("setup_completed"), "");

    find<QLineEdit>("admin_password")->setText("Qx-7 first");
    QTest::mouseClick(find<QPushButton>("create_store"), Qt::LeftButton);
    EXPECT_EQ(setting("setup_completed"), "1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->route() == "/login"; }, 3000));

    // Login refused until the first language and currency choice is confirmed.
    auto* button = find<QPushButton>("login_button");
    EXPECT_FALSE(button->isEnabled());
    find<QLineEdit>("username")->setText("admin");
    find<QLineEdit>("password")->setText("Qx-7 first");
    // The button is disabled, but Return in the password field still starts a login, so that way
    // in has to be refused as well.
    QTest::keyClick(find<QLineEdit>("password"), Qt::Key_Return);
    ui::finish_background_work();
    EXPECT_EQ(text_of(find<QLabel>("login_error")), QString::fromUtf8("اعتمد اللغة والعملة أولاً للمتابعة"));
    EXPECT_EQ(window->route(), "/login");

    // Confirms the language and currency as they are offered. That is enough to hide the box and
    // enable the login button.
    QTest::mouseClick(find<QPushButton>("prefs_apply"), Qt::LeftButton);
    EXPECT_EQ(setting("first_login_pref_done"), "1");
    EXPECT_FALSE(find<QWidget>("prefs_box")->isVisibleTo(window.get()));
    EXPECT_TRUE(button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    // The password is checked in the background, so the route can change only after this.
    ui::finish_background_work();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->route() == "/main"; }, 5000));
    ASSERT_TRUE(context.main_layout);
    EXPECT_EQ(context.current_user->username, "admin");
    EXPECT_EQ(context.main_layout->current_view(), "dashboard");

    // The box does not come back on the next visit of the login screen.
    context.main_layout->logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->route() == "/login"; }, 3000));
    // Logging out must also clear the current user, not just change the screen.
    EXPECT_FALSE(context.current_user.has_value());
    EXPECT_FALSE(find<QWidget>("prefs_box")->isVisibleTo(window.get()));
}

TEST_F(ShellTest, AnAccessCodeInLowerCaseWithSpacesLogsInAsItsRole) {
    finish_first_run();
    std::string code = call("generate_access_code", Json::array({"cashier"})).get<std::string>();
    open_window();
    // Lower case and outer spaces are put on purpose around a valid code, so the login has to tidy
    // the input before comparing it.
    login_with_code("  " + QString::fromStdString(code).toLower().toStdString() + " ");
    ASSERT_TRUE(context.current_user);
    EXPECT_EQ(context.current_user->role, "cashier");
    // via_code sets this session apart from one opened with a user name and password.
    EXPECT_TRUE(context.current_user->via_code);
}

TEST_F(ShellTest, AWrongPasswordOrAnUnknownCodeIsRefusedWithItsMessageAndStoresNothing) {
    finish_first_run();
    open_window();
    find<QLineEdit>("username")->setText("admin");
    find<QLineEdit>("password")->setText("wrong");
    QTest::mouseClick(find<QPushButton>("login_button"), Qt::LeftButton);
    ui::finish_background_work();
    EXPECT_EQ(text_of(find<QLabel>("login_error")), QString::fromUtf8("اسم المستخدم أو كلمة المرور غير صحيحة"));
    EXPECT_EQ(find<QLineEdit>("password")->text(), "wrong");  // fields stay as typed

    find<QLineEdit>("password")->clear();
    QTest::mouseClick(find<QPushButton>("login_button"), Qt::LeftButton);
    // No background work is drained here: an empty password is answered directly by the click,
    // before any check of the credentials.
    EXPECT_EQ(text_of(find<QLabel>("login_error")), QString::fromUtf8("الرجاء إدخال اسم المستخدم وكلمة المرور"));

    // An unknown code on a store whose cloud link is not configured: the code message, no client code kept.
    find<QLineEdit>("access_code")->setText("rmt-nothing1");
    // The user name is still filled in and the password is empty, yet the code decides which login
    // is tried and which message appears.
    QTest::mouseClick(find<QPushButton>("login_button"), Qt::LeftButton);
    ui::finish_background_work();
    // A second round, in case the answer of the first worker starts another one.
    ui::finish_background_work();
    EXPECT_EQ(text_of(find<QLabel>("login_error")), QString::fromUtf8("كود الدخول غير صحيح أو معطل"));
    EXPECT_EQ(window->route(), "/login");
    EXPECT_FALSE(context.current_user.has_value());
    EXPECT_EQ(setting("customer_id_persistent_code"), "");
}

TEST_F(ShellTest, EnglishTurnsTheLoginLeftToRightAndRelabelsItAtOnce) {
    finish_first_run();
    open_window();
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(text_of(find<QLabel>("login_title")), QString::fromUtf8("تسجيل الدخول"));

    QTest::mouseClick(find<QPushButton>("quick_en"), Qt::LeftButton);
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    // Both the application and the screen itself are checked, since a widget can hold a direction
    // of its own.
    EXPECT_EQ(find<QWidget>("login_screen")->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(text_of(find<QLabel>("login_title")), "Sign in");
    EXPECT_EQ(text_of(find<QPushButton>("login_button")), "Login");
    EXPECT_EQ(text_of(find<QLabel>("integrated_system")), "orvessa Integrated System");
    EXPECT_EQ(find<QComboBox>("language_combo")->currentText(), "English");
    EXPECT_TRUE(find<QLineEdit>("username")->alignment() & Qt::AlignLeft);
    EXPECT_EQ(setting("language"), "en");

    // Switching back shows that the change works both ways on the same open screen and that the
    // stored language follows.
    QTest::mouseClick(find<QPushButton>("quick_ar"), Qt::LeftButton);
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(text_of(find<QLabel>("login_title")), QString::fromUtf8("تسجيل الدخول"));
    EXPECT_EQ(setting("language"), "ar");
}

TEST_F(ShellTest, ChoosingACurrencyStoresItsCodeAndTheLabelsFollowTheLanguage) {
    finish_first_run();
    open_window();
    auto* currencies = find<QComboBox>("currency_combo");
    ASSERT_GT(currencies->count(), 1);
    int usd = currencies->findData("USD");
    ASSERT_GE(usd, 0);
    currencies->setCurrentIndex(usd);
    // Qt sends activated only for a choice made by the user and not for setCurrentIndex, so the
    // signal is sent by hand to trigger the save.
    emit currencies->activated(usd);
    EXPECT_EQ(setting("currency"), "USD");
    EXPECT_EQ(i18n::get_currency(), "USD");
    QTest::mouseClick(find<QPushButton>("quick_en"), Qt::LeftButton);
    // The entry is looked up again by its code, because the switch of language changes the texts.
    // The pointer to the box stays valid, as it is relabelled in place.
    EXPECT_TRUE(currencies->itemText(currencies->findData("USD")).contains("US dollars (USD)"));
}

TEST(CurrencyOptions, WithoutAnActiveCurrencyTheListHasILSAlone) {
    // The one currency given is inactive and is left out. The list must not end up empty, so ILS
    // stands in with its code as the label.
    auto options = ui::currency_options(Json::array({{{"code", "USD"}, {"name", "x"}, {"symbol", "$"}, {"is_active", 0}}}));
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].code, "ILS");
    EXPECT_EQ(options[0].label, "ILS");
}

// Joins the window fixture with a string parameter, so each malformed code runs on a fresh store
// and window.
class LinkCodeCheck : public ShellTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LinkCodeCheck, AMalformedClientCodeIsRefusedBeforeAnyRestore) {
    open_window();
    // The store has not been set up, so the window opens on the wizard; the cast gives null if any
    // other view is shown.
    auto* wizard = qobject_cast<ui::SetupWizard*>(window->view());
    ASSERT_TRUE(wizard);
    ui::LinkAccountDialog* dialog = wizard->open_link_dialog();
    dialog->findChild<QLineEdit*>("client_code")->setText(GetParam());
    dialog->start_sync();
    // Read without draining any worker, so the refusal has to come from start_sync itself, before
    // background work begins.
    EXPECT_EQ(dialog->findChild<QLabel*>("link_error")->text(), QString::fromUtf8("كود غير صالح\nInvalid code"));
    EXPECT_EQ(setting("customer_id_persistent_code"), "");
    EXPECT_EQ(setting("setup_completed"), "");
}

// The codes are too short, have another prefix, have the prefix in lower case, are empty, or are
// still too short once the spaces are removed. Unlike the access code at the login, a lower-case
// prefix is not accepted here.
INSTANTIATE_TEST_SUITE_P(Codes, LinkCodeCheck, ::testing::Values("ORV-1234", "ABC-12345678", "orv-12345678", "", "  ORV-12 "));

TEST_F(ShellTest, TheSetupLinkShowsTheSynchronisationAnswerAsItsFailure) {
    open_window();
    auto* wizard = qobject_cast<ui::SetupWizard*>(window->view());
    ui::LinkAccountDialog* dialog = wizard->open_link_dialog();
    // Well formed apart from the spaces around it, so it passes the format check and gets as far
    // as the synchronisation, which answers that the cloud is not configured.
    dialog->findChild<QLineEdit*>("client_code")->setText("  ORV-AB12CD34 ");
    dialog->start_sync();
    ui::finish_background_work();
    QString error = dialog->findChild<QLabel*>("link_error")->text();
    EXPECT_EQ(error, QString::fromUtf8("خطأ: ") + QString::fromStdString(ui::cloud_not_configured_message()));
    EXPECT_EQ(setting("setup_completed"), "");
    EXPECT_EQ(window->route(), "/setup");
    // The start button must be usable again after the failure, so the user can retry without
    // reopening the dialog.
    EXPECT_TRUE(dialog->findChild<QPushButton*>("link_start")->isEnabled());
}
