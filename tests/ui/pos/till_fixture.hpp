// Till tests: a user logs in to the real window (offscreen) and opens the till with Ctrl+P, as a cashier would;
// codes arrive as a scanner sends them.
#pragma once
#include <QApplication>
#include <QDialog>
#include <string>

#include "tests/ui/ui_fixture.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"

namespace orvessa::testing {

class TillTest : public ShellTest {
protected:
    // Opens the window, logs in and waits until the till holds its full product cache and promotions.
    ui::pos::PosScreen& log_in_to_till(const std::string& user, const std::string& password) {
        open_window();
        QApplication::setActiveWindow(window.get());
        login(user, password);
        if (auto* message = window->findChild<QDialog*>("founder_message")) message->reject();
        QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(context.main_layout->current_view(), "pos");
        auto* screen = dynamic_cast<ui::pos::PosScreen*>(context.main_layout->current_view_object());
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->loading() && screen->promotions_loaded(); }, 10000));
        ui::finish_background_work();
        return *screen;
    }
    // A scanner: the characters with no pause between them, then Enter, into whatever has the focus.
    void scan(const std::string& code) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClicks(target, QString::fromStdString(code));
        QTest::keyClick(target, Qt::Key_Return);
        ui::finish_background_work();
    }
};

}  // namespace orvessa::testing
