// Routing with the setup guard, the login hand-over, the global shortcuts and the close event.
#include "ui/shell/app_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/store.hpp"
#include "ui/shell/login_screen.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/common/screen.hpp"
#include "ui/shell/setup_wizard.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui {

// Moves the application window between the setup, login, main and customer display screens, and
// tries key presses as global shortcuts before the focused widget gets them. go() settles the
// route and show_view() swaps the one screen shown; after_login() fills the shared context and
// then asks for the main route. The context's main_layout pointer links the two halves: go() sets
// it for "/main" and clears it for other routes, and handle_global_key() uses no key while it is
// null.
void style_application_window(QWidget* window) {
    window->setWindowTitle("Orvessa POS");
    window->resize(1280, 820);
    window->setMinimumSize(900, 560);
}

AppWindow::AppWindow(WindowContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName("app_window");
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Installed on the application, not on this window, so that keys sent to child widgets pass
    // eventFilter() before the widget handles them.
    qApp->installEventFilter(this);
}

AppWindow::~AppWindow() { qApp->removeEventFilter(this); }

// Takes the new screen into the layout and disposes of the old one; a null view leaves the window
// empty.
void AppWindow::show_view(QWidget* view) {
    if (m_view) {
        m_layout->removeWidget(m_view);
        m_view->hide();
        // Out of the window at once (no lookup finds it any more), deleted once its own handlers are done.
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    m_view = view;
    if (m_view) {
        m_layout->addWidget(m_view);
        m_view->show();
    }
}

void AppWindow::go(std::string route) {
    try {
        // A missing setting counts as not completed, so in a new store a request for "/main" or
        // "/login" becomes "/setup".
        if (route != "/setup" && m_context.db->get_setting("setup_completed").value_or("") != "1") route = "/setup";
    } catch (const std::exception& error) {
        log::debug("ROUTE_GUARD_ERR", error.what());
    }
    m_route = route;
    // Cleared before show_view() retires the old layout, so no shortcut can reach a MainLayout
    // that is waiting for deletion.
    if (route != "/main") m_context.main_layout = nullptr;
    if (route == "/setup") {
        // The timer lets the wizard's callback return first. go() then checks setup_completed
        // again, so the wizard shows once more unless the setting is "1" by then.
        show_view(new SetupWizard(m_context, [this] { QTimer::singleShot(0, this, [this] { go("/login"); }); }, this));
    } else if (route == "/" || route == "/login") {
        show_view(new LoginScreen(m_context, [this](const Json& user) { after_login(user); }, this));
    } else if (route == "/main") {
        auto* layout = new MainLayout(m_context, [this] { go("/login"); }, this);
        m_context.main_layout = layout;
        show_view(layout);
    } else if (route == "/customer-display" && customer_display_builder) {
        show_view(customer_display_builder(m_context, this));
    } else {
        show_view(new QWidget(this));
    }
}

void AppWindow::after_login(const Json& user) {
    m_context.current_user = CurrentUser::from_row(user);
    if (m_context.current_user->branch_id) {
        try {
            Json language = m_context.db->call(
                m_context.actor(), "get_branch_language", Json::array({*m_context.current_user->branch_id, m_context.language}), Json::object());
            // An answer that is not a string, like a failed call, leaves the language as it was
            // and the login goes on.
            if (language.is_string()) {
                apply_language(language.get<std::string>());
                m_context.language = i18n::get_language();
            }
        } catch (const std::exception& error) {
            log::debug("BRANCH_LANG_WARN", error.what());
        }
    }
    m_context.show_founder_message_on_main = true;
    // Leave the login screen's own handlers before it is replaced.
    QTimer::singleShot(0, this, [this] { go("/main"); });
}

// Tries the handlers in a fixed order: the pos screen, Tab in the journal, Ctrl+N, Ctrl+S, Escape,
// and last the main layout.
bool AppWindow::handle_global_key(QKeyEvent* event) {
    MainLayout* main = m_context.main_layout;
    if (!main) return false;
    Screen* screen = main->current_view_object();
    const std::string& view = main->current_view();
    Qt::KeyboardModifiers modifiers = event->modifiers();
    bool ctrl = modifiers & Qt::ControlModifier;
    int key = event->key();
    // These four bypass the pos screen even when Alt is also held: N and S are handled below, P
    // and G fall through to the main layout.
    bool reserved = ctrl && (key == Qt::Key_P || key == Qt::Key_G || key == Qt::Key_N || key == Qt::Key_S);

    if (view == "pos" && screen && screen->has_keyboard_handler() && !reserved) {
        bool single = event->text().size() == 1 && event->text().at(0).isPrint();
        bool function_key = key >= Qt::Key_F1 && key <= Qt::Key_F35;
        bool keypad = modifiers & Qt::KeypadModifier;
        bool named = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Asterisk;
        if (single || function_key || keypad || named || (modifiers & Qt::AltModifier) || (ctrl && key == Qt::Key_F))
            return screen->handle_keyboard(event);
    }
    if (view == "journal" && screen && screen->has_keyboard_handler() && key == Qt::Key_Tab &&
        screen->handle_keyboard(event))
        return true;
    if (ctrl && key == Qt::Key_N) {
        if (!main->menu_contains("products")) return false;
        main->navigate_to("products");
        QPointer<MainLayout> guard(main);
        // During the 300 ms the user may log out or move on: the QPointer turns null when the
        // layout is deleted, and the view check stops the dialog from opening elsewhere.
        QTimer::singleShot(300, this, [guard] {
            if (guard && guard->current_view() == "products" && guard->current_view_object())
                guard->current_view_object()->show_add_dialog();
        });
        return true;
    }
    if (ctrl && key == Qt::Key_S) {
        if (!screen || !screen->save_from_shortcut())
            show_snack(this, pair_text("💾 يتم الحفظ تلقائياً", "💾 Saved automatically"), SnackKind::Info);
        return true;
    }
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        bool closed = false;
        // Escape counts as used only if a visible dialog was found; otherwise it goes on to the
        // main layout.
        for (QDialog* dialog : findChildren<QDialog*>()) {
            if (dialog->isVisible()) {
                dialog->close();
                closed = true;
            }
        }
        if (closed) return true;
    }
    return main->on_keyboard_event(event);
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // The filter sees a key again at every parent it bubbles to: take it once, where it was sent.
        QWidget* focus = QApplication::focusWidget();
        // A dialog is a window of its own, so keys typed in it fail the window() test and stay
        // with the dialog.
        if (widget->window() == this && (!focus || focus == widget)) {
            if (handle_global_key(static_cast<QKeyEvent*>(event))) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppWindow::closeEvent(QCloseEvent* event) {
    if (on_close) on_close();
    QWidget::closeEvent(event);
}

}  // namespace orvessa::ui
