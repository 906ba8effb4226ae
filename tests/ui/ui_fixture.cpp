// The shell fixture: one QApplication per process, a window per test.
#include "tests/ui/ui_fixture.hpp"

#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>

#include "app/section_screens.hpp"
#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/common/theme.hpp"

namespace orvessa::testing {

QApplication& qt_application() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QApplication(argc, argv);
        ui::apply_theme(*made);
        i18n::install_arabic_translator();
        return made;
    }();
    return *app;
}

void ShellTest::SetUp() {
    StoreTest::SetUp();
    qt_application();
    ui::register_section_screens();
    i18n::switch_language("ar");
    context.db = db.get();
    context.sync_engine = &sync;
    context.computer_name = "TEST-PC";
}

void ShellTest::TearDown() {
    ui::finish_background_work();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Work the last events started (a warm-up, say) must end before the store goes: the next test of this
    // process would otherwise meet a worker still reading the freed store.
    QThreadPool::globalInstance()->waitForDone();
    i18n::switch_language("ar");
    i18n::set_currency("₪");
    StoreTest::TearDown();
}

ui::AppWindow& ShellTest::open_window(const std::string& machine_id) {
    context.machine_id = machine_id;
    window = std::make_unique<ui::AppWindow>(context);
    ui::style_application_window(window.get());
    window->go(setting("setup_completed") == "1" ? "/login" : "/setup");
    window->show();
    return *window;
}

void ShellTest::finish_first_run(const std::string& admin_password) {
    Json admin = query("SELECT id FROM users WHERE username = 'admin'");
    call("change_password", Json::array({admin[0]["id"], admin_password}));
    db->set_setting("setup_completed", "1");
    db->set_setting("first_login_pref_done", "1");
}

void ShellTest::add_user(const std::string& username, const std::string& password, const std::string& role) {
    call("add_user", Json::array({username, password, username + " full", role, 1}));
}

void ShellTest::login(const std::string& username, const std::string& password) {
    find<QLineEdit>("username")->setText(QString::fromStdString(username));
    find<QLineEdit>("password")->setText(QString::fromStdString(password));
    QTest::mouseClick(find<QPushButton>("login_button"), Qt::LeftButton);
    ui::finish_background_work();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->route() == "/main"; }, 5000));
}

void ShellTest::login_with_code(const std::string& code) {
    find<QLineEdit>("access_code")->setText(QString::fromStdString(code));
    QTest::keyClick(find<QLineEdit>("access_code"), Qt::Key_Return);
    ui::finish_background_work();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->route() == "/main"; }, 5000));
}

}  // namespace orvessa::testing

// Fontconfig keeps its font cache for the life of the process by design; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
