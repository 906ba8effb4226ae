// Back-office screen tests: the real main window on a fresh store, a user of a role logged in, and helpers to
// open a section and wait for its worker reads.
#pragma once
#include <QDialog>
#include <QPushButton>
#include <string>

#include "tests/ui/ui_fixture.hpp"
#include "ui/backoffice/backoffice_screen.hpp"
#include "ui/shell/background.hpp"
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

}  // namespace orvessa::testing
