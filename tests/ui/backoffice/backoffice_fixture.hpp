// Back-office screen tests: the real main window on a fresh store, a user of a role logged in, and helpers to
// open a section and wait for its worker reads.
#pragma once
#include <QDialog>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/ui/ui_fixture.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"

namespace orvessa::testing {

class BackofficeTest : public ShellTest {
protected:
    void as_role(const std::string& role) {
        finish_first_run();
        if (role != "admin") add_user("u_" + role, "pw-" + role, role);
        open_window();
        if (role == "admin") {
            login("admin", "s3cret-Admin");
        } else {
            login("u_" + role, "pw-" + role);
        }
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
    }
    // Opens a section and waits until its first reads have come back.
    ui::BackofficeScreen* open_section(const std::string& section) {
        context.main_layout->navigate_to(section);
        auto* screen = dynamic_cast<ui::BackofficeScreen*>(context.main_layout->current_view_object());
        if (screen) settle(screen);
        return screen;
    }
    // Waits for the worker reads a screen started (and those their results start).
    void settle(ui::BackofficeScreen* screen) {
        for (int round = 0; round < 5; ++round) {
            ui::finish_background_work();
            (void)QTest::qWaitFor([&] { return screen->loads_running() == 0; }, 5000);
        }
    }
    template <class T>
    T* in(QObject* parent, const char* name) {
        return parent->findChild<T*>(name);
    }
    // Answers the open yes/no question of a screen; false when none is open.
    bool answer_confirmation(QWidget* screen, bool yes) {
        auto* question = screen->findChild<QDialog*>("confirm_question");
        if (!question || !question->isVisible()) return false;
        question->findChild<QPushButton*>(yes ? "confirm_yes" : "confirm_no")->click();
        return true;
    }
    int64_t count(const std::string& sql, const Json& params = Json::array()) { return scalar(sql, params).get<int64_t>(); }
};

// Screenshots of the real window on the demonstration store, as the administrator, into the folder named by an
// environment variable; skipped when it is unset.
class ShotsTest : public BackofficeTest {
protected:
    explicit ShotsTest(const char* folder_variable) : m_folder_variable(folder_variable) {}
    void SetUp() override {
        const char* folder = std::getenv(m_folder_variable);
        if (!folder || !*folder) GTEST_SKIP() << "set " << m_folder_variable << " to take the pictures";
        out = folder;
        BackofficeTest::SetUp();
        demonstration_store();
        as_role("admin");
        window->resize(1280, 800);
        window->move(0, 0);
    }
    void shoot(const std::string& name) {
        QTest::qWait(500);
        QPixmap shot = window->screen()->grabWindow(0, 0, 0, 1280, 800);  // the whole display: dialogs too
        ASSERT_TRUE(shot.save(QString::fromStdString((out / name).string()), "PNG")) << name;
    }
    // The records the pictures show, written through the store before the administrator logs in.
    virtual void demonstration_store() = 0;
    std::filesystem::path out;

private:
    const char* m_folder_variable;
};

}  // namespace orvessa::testing
