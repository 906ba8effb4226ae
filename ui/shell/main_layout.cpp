// MainLayout: opening, menu, navigation with the screen cache, responsive rules, shortcuts and approval.
#include "ui/shell/main_layout.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <iostream>
#include <nlohmann/json.hpp>

#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/clock.hpp"
#include "store/core/store.hpp"
#include "ui/shell/approval_screen.hpp"
#include "ui/shell/assistant_dialog.hpp"
#include "ui/shell/background.hpp"
#include "ui/shell/founder_message.hpp"
#include "ui/shell/menu.hpp"
#include "ui/shell/screen.hpp"
#include "ui/shell/snack_bar.hpp"
#include "ui/shell/ui_text.hpp"

namespace orvessa::ui {
namespace {

bool json_true(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    return false;
}

QString role_name(const std::string& role) {
    if (role == "admin" || role == "manager" || role == "cashier") return key_text(role);
    if (role == "accountant") return pair_text("محاسب", "Accountant");
    if (role.empty()) return key_text("user");
    return qs(role);
}

}  // namespace

ResponsiveMetrics responsive_metrics(int width) {
    ResponsiveMetrics m;
    m.compact = width > 0 && width <= 1366;
    m.small = width > 0 && width <= 1100;
    if (m.small) {
        m = {true, true, 220, 64, 6, 58, 18, false};
    } else if (m.compact) {
        m = {true, false, 240, 78, 10, 65, 20, true};
    }
    return m;
}

MainLayout::MainLayout(WindowContext& context, std::function<void()> logout, QWidget* parent)
    : QFrame(parent), m_context(context), m_logout(std::move(logout)), m_device(std::make_unique<Json>(nullptr)) {
    setObjectName("main_layout");
    Store& db = *m_context.db;
    if (m_context.current_user) {
        m_user = *m_context.current_user;
        m_has_user = true;
    }
    m_collapsed = db.get_setting("sidebar_collapsed", "0").value_or("0") == "1";
    std::string language = db.get_setting("language", "ar").value_or("ar");
    if (language != "ar" && language != "en") language = "ar";
    apply_language(language);
    m_context.language = language;

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    read_device();
    if (device_authorized() || (m_has_user && m_user.role == "admin")) {
        build_main();
        navigate_to("dashboard");
        m_founder_due = true;
    } else {
        build_approval();
    }
}

MainLayout::~MainLayout() = default;

void MainLayout::read_device() {
    Store& db = *m_context.db;
    try {
        std::string name = m_context.computer_name.empty() ? "Unknown Device" : m_context.computer_name;
        db.call(m_context.actor(), "register_device", Json::array({m_context.machine_id, name}), Json::object());
        *m_device = db.call(m_context.actor(), "get_device_permissions", Json::array({m_context.machine_id}), Json::object());
    } catch (const std::exception& error) {
        std::cout << "DEVICE_REGISTER_ERR: " << error.what() << std::endl;
        *m_device = nullptr;
    }
}

bool MainLayout::device_authorized() const {
    return m_device->is_object() && json_true(m_device->value("is_authorized", Json(0)));
}

void MainLayout::clear_root() {
    if (m_root) {
        layout()->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = nullptr;
    m_sidebar = nullptr;
    m_header = nullptr;
    m_stack = nullptr;
    m_cache.clear();
    m_current.clear();
    m_current_screen = nullptr;
    m_menu_keys.clear();
    m_last_width = -1;
}

void MainLayout::build_approval() {
    clear_root();
    m_awaiting_approval = true;
    ApprovalActions actions;
    actions.recheck = [this] {
        read_device();
        if (device_authorized()) {
            build_main();
            navigate_to("dashboard");
        } else {
            show_snack(this, pair_text("❌ ما زال الجهاز بانتظار الموافقة", "❌ Device is still waiting for approval"),
                       SnackKind::Failure);
        }
    };
    actions.logout = [this] { logout(); };
    bool any_authorized = false;
    try {
        Json devices = m_context.db->call(m_context.actor(), "get_all_devices", Json::array(), Json::object());
        for (const Json& device : devices) any_authorized = any_authorized || json_true(device.value("is_authorized", Json(0)));
    } catch (const std::exception&) {
        any_authorized = true;  // when unsure, do not offer to take over as primary
    }
    if (!any_authorized) {
        actions.activate_primary = [this] {
            std::string name = m_context.computer_name.empty() ? "Primary Admin" : m_context.computer_name;
            try {
                m_context.db->call(m_context.actor(), "register_device", Json::array({m_context.machine_id, name}), Json::object());
            } catch (const std::exception&) {
            }
            read_device();
            if (device_authorized()) {
                build_main();
                navigate_to("dashboard");
                show_snack(this, pair_text("✅ تم تفعيل الجهاز كمسؤول رئيسي", "✅ Device activated as primary admin"),
                           SnackKind::Success);
            } else {
                show_snack(this, pair_text("❌ فشل التفعيل التلقائي", "❌ Automatic activation failed"),
                           SnackKind::Failure);
            }
        };
    }
    m_root = new ApprovalScreen(m_context.machine_id, std::move(actions), this);
    layout()->addWidget(m_root);
}

void MainLayout::build_main() {
    clear_root();
    m_awaiting_approval = false;
    m_root = new QWidget(this);
    auto* row = new QHBoxLayout(m_root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new QFrame(m_root);
    m_sidebar->setObjectName("sidebar");
    m_sidebar->setStyleSheet(
        "QFrame#sidebar { background: #1e1b4b; } QFrame#sidebar QLabel { color: #e0e7ff; }"
        "QFrame#sidebar QToolButton { color: #e0e7ff; background: transparent; border: none; border-radius: 8px;"
        " padding: 8px; text-align: left; } QFrame#sidebar QToolButton:hover { background: rgba(255,255,255,0.10); }"
        "QFrame#sidebar QToolButton[current=\"true\"] { background: rgba(255,255,255,0.22); font-weight: bold; }"
        "QFrame#sidebar QScrollBar:vertical { width: 6px; background: transparent; border: none; }"
        "QFrame#sidebar QScrollBar::handle:vertical { background: rgba(255,255,255,0.25); border-radius: 3px; }"
        "QFrame#sidebar QScrollBar::add-line, QFrame#sidebar QScrollBar::sub-line { height: 0; }"
        "QFrame#sidebar QScrollBar::add-page, QFrame#sidebar QScrollBar::sub-page { background: transparent; }");
    new QVBoxLayout(m_sidebar);
    row->addWidget(m_sidebar);

    auto* body = new QWidget(m_root);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QFrame(body);
    m_header->setObjectName("header");
    m_header->setStyleSheet("QFrame#header { background: white; border-bottom: 1px solid #e0e0e0; }"
                            "QLabel#currency_chip, QLabel#date_chip { background: #eef2ff; color: #3730a3;"
                            " border-radius: 12px; padding: 4px 12px; }");
    auto* header_row = new QHBoxLayout(m_header);
    m_collapse_button = new QToolButton(m_header);
    m_collapse_button->setObjectName("collapse_button");
    m_collapse_button->setText("☰");
    connect(m_collapse_button, &QToolButton::clicked, this, [this] { toggle_sidebar(); });
    m_title = new QLabel(m_header);
    m_title->setObjectName("header_title");
    std::string currency = m_context.db->get_setting("currency", "₪").value_or("₪");
    m_currency_chip = new QLabel(qs(currency), m_header);
    m_currency_chip->setObjectName("currency_chip");
    std::string date = today();
    std::replace(date.begin(), date.end(), '-', '/');
    m_date_chip = new QLabel(qs(date), m_header);
    m_date_chip->setObjectName("date_chip");
    header_row->addWidget(m_collapse_button);
    header_row->addWidget(m_title, 1);
    header_row->addWidget(m_currency_chip);
    header_row->addWidget(m_date_chip);
    column->addWidget(m_header);

    m_content = new QWidget(body);
    auto* content_layout = new QVBoxLayout(m_content);
    m_stack = new QStackedWidget(m_content);
    m_stack->setObjectName("content_stack");
    content_layout->addWidget(m_stack);
    column->addWidget(m_content, 1);
    row->addWidget(body, 1);
    layout()->addWidget(m_root);

    if (!m_assistant_button && m_context.db->get_setting("gemini_enabled", "0").value_or("0") == "1") {
        m_assistant_button = new QToolButton(this);
        m_assistant_button->setObjectName("assistant_button");
        m_assistant_button->setText("✨");
        m_assistant_button->setFixedSize(56, 56);
        m_assistant_button->setStyleSheet("QToolButton { background: #4f46e5; color: white; border-radius: 28px;"
                                          " font-size: 22px; }");
        connect(m_assistant_button, &QToolButton::clicked, this, [this] { open_quick_assistant(); });
    }
    m_last_width = -1;
    apply_width(content_width());
}

int MainLayout::content_width() const {
    // The window's width: this layout may not have its final size yet while it is being built.
    return window() ? window()->width() : width();
}

void MainLayout::rebuild_sidebar() {
    if (!m_sidebar) return;
    auto* column = static_cast<QVBoxLayout*>(m_sidebar->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    m_sidebar->setFixedWidth(m_collapsed ? m_metrics.sidebar_collapsed : m_metrics.sidebar_expanded);

    auto* brand = new QWidget(m_sidebar);
    auto* brand_row = new QHBoxLayout(brand);
    auto* logo = new QLabel("O", brand);
    logo->setFixedSize(40, 40);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet("background: #6366f1; color: white; border-radius: 10px; font-weight: bold; font-size: 20px;");
    brand_row->addWidget(logo);
    if (!m_collapsed) {
        auto* names = new QVBoxLayout;
        auto* name = new QLabel(qs("أورفيسا"), brand);
        name->setStyleSheet("font-size: 18px; font-weight: bold;");
        auto* premium = new QLabel("POS PREMIUM", brand);
        premium->setStyleSheet("font-size: 10px; color: #a5b4fc;");
        names->addWidget(name);
        names->addWidget(premium);
        brand_row->addLayout(names, 1);
    }
    column->addWidget(brand);

    auto* scroll = new QScrollArea(m_sidebar);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    auto* list = new QWidget(scroll);
    m_menu_column = new QVBoxLayout(list);
    m_menu_column->setSpacing(2);
    m_menu_keys.clear();
    for (const MenuEntry* entry : build_menu(*m_context.db, m_has_user ? &m_user : nullptr, *m_device, m_collapsed)) {
        QString text = pair_text(entry->arabic, entry->english);
        if (!*entry->key) {
            auto* header = new QLabel(text, list);
            header->setObjectName("menu_header");
            header->setStyleSheet("color: #818cf8; font-size: 11px; padding-top: 8px;");
            m_menu_column->addWidget(header);
            continue;
        }
        std::string key = entry->key;
        m_menu_keys.push_back(key);
        auto* item = new QToolButton(list);
        item->setObjectName(QString::fromStdString("menu_" + key));
        item->setToolButtonStyle(m_collapsed ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextOnly);
        item->setText(m_collapsed ? qs(entry->icon) : qs(entry->icon) + "  " + text);
        if (m_collapsed) item->setToolTip(text);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setProperty("current", key == m_current);
        item->setCursor(Qt::PointingHandCursor);
        connect(item, &QToolButton::clicked, this, [this, key] { navigate_to(key); });
        m_menu_column->addWidget(item);
    }
    m_menu_column->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto* footer = new QWidget(m_sidebar);
    auto* footer_row = new QHBoxLayout(footer);
    if (!m_collapsed) {
        auto* who = new QVBoxLayout;
        auto* name = new QLabel(m_has_user && !m_user.full_name.empty() ? qs(m_user.full_name) : key_text("user"), footer);
        name->setObjectName("user_name");
        auto* role = new QLabel(role_name(m_has_user ? m_user.role : ""), footer);
        role->setObjectName("user_role");
        role->setStyleSheet("font-size: 11px; color: #a5b4fc;");
        who->addWidget(name);
        who->addWidget(role);
        footer_row->addLayout(who, 1);
    }
    auto* leave = new QToolButton(footer);
    leave->setObjectName("logout_button");
    leave->setText("🚪");
    leave->setToolTip(key_text("logout"));
    connect(leave, &QToolButton::clicked, this, [this] { logout(); });
    footer_row->addWidget(leave);
    column->addWidget(footer);
}

void MainLayout::restyle_header() {
    if (!m_header) return;
    m_header->setFixedHeight(m_metrics.header_height);
    m_title->setText(qs(section_title(m_current)));
    m_title->setStyleSheet(QString("font-size: %1px; font-weight: bold; color: #1e1b4b;").arg(m_metrics.title_size));
    m_date_chip->setVisible(m_metrics.date_chip);
    m_collapse_button->setToolTip(m_collapsed ? pair_text("توسيع القائمة", "Expand sidebar")
                                              : pair_text("تصغير القائمة", "Collapse sidebar"));
    int pad = m_metrics.content_padding;
    m_content->layout()->setContentsMargins(pad, pad, pad, pad);
}

void MainLayout::toggle_sidebar() {
    m_collapsed = !m_collapsed;
    try {
        m_context.db->set_setting("sidebar_collapsed", m_collapsed ? "1" : "0");
    } catch (const std::exception& error) {
        std::cout << "SIDEBAR_STATE_ERR: " << error.what() << std::endl;
    }
    rebuild_sidebar();
    restyle_header();
}

void MainLayout::apply_width(int width) {
    ResponsiveMetrics next = responsive_metrics(width);
    bool changed = m_last_width < 0 || next.compact != m_metrics.compact || next.small != m_metrics.small;
    if (!changed) return;
    m_last_width = width;
    bool entering_small = next.small && !m_metrics.small;
    m_metrics = next;
    if (entering_small) m_collapsed = true;
    rebuild_sidebar();
    restyle_header();
    place_assistant_button();
}

bool MainLayout::date_chip_visible() const { return m_date_chip && !m_date_chip->isHidden(); }

void MainLayout::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (m_mounted && m_sidebar) apply_width(content_width());
    place_assistant_button();
}

void MainLayout::place_assistant_button() {
    if (!m_assistant_button) return;
    m_assistant_button->move(width() - m_assistant_button->width() - 18, height() - m_assistant_button->height() - 18);
    m_assistant_button->raise();
    QString tip = pair_text("مساعد Gemini", "Gemini Assistant");
    if (m_unread > 0) tip += QString(" (%1)").arg(m_unread > 99 ? QString("99") : QString::number(m_unread));
    m_assistant_button->setToolTip(tip);
}

void MainLayout::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (m_mounted) return;
    m_mounted = true;
    try {
        if (m_sidebar) apply_width(content_width());
        place_assistant_button();
        show_founder_message_if_due();
        start_warm_up();
        start_alert_monitor();
    } catch (const std::exception& error) {
        std::cout << "LAYOUT_MOUNT_ERR: " << error.what() << std::endl;
    }
}

void MainLayout::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_sidebar) {
        rebuild_sidebar();
        restyle_header();
    }
}

void MainLayout::show_founder_message_if_due() {
    if (!m_founder_due || !m_has_user || m_user.id == 0) return;
    m_founder_due = false;
    try {
        bool due = m_context.show_founder_message_on_main;
        if (!due) {
            Json seen = m_context.db->call(m_context.actor(), "has_user_seen_message", Json::array({m_user.id, kFounderMessageKey}),
                                           Json::object());
            due = !json_true(seen);
        }
        if (!due) return;
        m_context.show_founder_message_on_main = false;
        Store* db = m_context.db;
        int64_t user_id = m_user.id;
        Actor actor = m_context.actor();
        auto* dialog = new FounderMessage(
            [db, user_id, actor] {
                try {
                    db->call(actor, "mark_user_message_seen", Json::array({user_id, kFounderMessageKey}), Json::object());
                } catch (const std::exception& error) {
                    std::cout << "FOUNDER_MESSAGE_ERR: " << error.what() << std::endl;
                }
            },
            this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    } catch (const std::exception& error) {
        std::cout << "FOUNDER_MESSAGE_ERR: " << error.what() << std::endl;
    }
}

void MainLayout::start_warm_up() {
    Store* db = m_context.db;
    Actor actor = m_context.actor();
    QTimer::singleShot(600, this, [this, db, actor] {
        run_in_background(this, [db, actor]() -> std::function<void()> {
            for (const char* name : {"get_all_categories", "get_all_branches"}) {
                try {
                    db->call(actor, name, Json::array(), Json::object());
                } catch (...) {
                }
            }
            return {};
        });
    });
}

void MainLayout::start_alert_monitor() {
    if (m_alert_timer) return;
    m_alert_timer = new QTimer(this);
    connect(m_alert_timer, &QTimer::timeout, this, [this] { check_alerts(); });
    m_alert_timer->start(30 * 1000);
    QTimer::singleShot(0, this, [this] { check_alerts(); });
}

void MainLayout::check_alerts() {
    Store& db = *m_context.db;
    int pause = 600;
    bool active = false;
    try {
        active = db.get_setting("gemini_enabled", "0").value_or("0") == "1" &&
                 db.get_setting("gemini_proactive_alerts", "1").value_or("1") == "1";
        pause = std::clamp(std::stoi(db.get_setting("gemini_alert_interval_minutes", "10").value_or("10")) * 60, 60, 3600);
    } catch (const std::exception&) {
        pause = 120;
    }
    m_alert_timer->start(pause * 1000);
    if (!active) return;
    auto service = m_context.assistant;
    run_in_background(this, [this, service]() -> std::function<void()> {
        auto alerts = service->get_proactive_alerts(5);
        return [this, alerts] {
            for (const AssistantAlert& alert : alerts) {
                if (alert.key.empty() || !m_seen_alerts.insert(alert.key).second) continue;
                ++m_unread;
                if (m_assistant_dialog) m_assistant_dialog->add_entry(alert.message, false);
                show_snack(this, qs(alert.message), alert.level == "critical" ? SnackKind::Failure : SnackKind::Info);
            }
            place_assistant_button();
        };
    });
}

Screen* MainLayout::current_view_object() const { return m_current_screen; }
AssistantDialog* MainLayout::assistant_dialog() const { return m_assistant_dialog; }

std::vector<std::string> MainLayout::menu_keys() const { return m_menu_keys; }

bool MainLayout::menu_contains(const std::string& section) const {
    return std::find(m_menu_keys.begin(), m_menu_keys.end(), section) != m_menu_keys.end();
}

int MainLayout::screens_built(const std::string& section) const {
    auto found = m_built.find(section);
    return found == m_built.end() ? 0 : found->second;
}

Screen* MainLayout::make_screen(const std::string& section) {
    ScreenArgs args{m_context, section, [this](const std::string& next) { navigate_to(next); }};
    Screen* screen = build_screen(args);
    ++m_built[section];
    return screen;
}

void MainLayout::navigate_to(std::string section) {
    if (!m_stack) return;
    if (section == "restaurant" || section == "restaurant_tables") section = "dashboard";
    if (!section_enabled(*m_context.db, section)) {
        show_snack(this, pair_text("هذا القسم غير مفعل حالياً", "This section is currently disabled"),
                   SnackKind::Warning);
        return;
    }
    if (section == m_current && m_current_screen) {
        m_current_screen->on_reopen();
        return;
    }
    std::string previous = m_current;
    QPointer<Screen> previous_screen = m_current_screen;
    m_current = section;
    m_context.current_view = section;
    rebuild_sidebar();
    restyle_header();
    try {
        Screen* screen = nullptr;
        bool cacheable = is_cacheable_section(section);
        auto cached = m_cache.find(section);
        if (cacheable && cached != m_cache.end() && cached->second) {
            screen = cached->second;
            screen->on_reopen();
        } else {
            if (cacheable) {
                // The first build of a heavy screen may take a moment: say so before building it.
                auto* loading = new QWidget(m_stack);
                auto* column = new QVBoxLayout(loading);
                auto* ring = new QProgressBar(loading);
                ring->setRange(0, 0);
                ring->setMaximumWidth(160);
                column->addStretch();
                column->addWidget(ring, 0, Qt::AlignCenter);
                column->addWidget(new QLabel(pair_text("جاري التحميل...", "Loading..."), loading), 0, Qt::AlignCenter);
                column->addStretch();
                m_stack->addWidget(loading);
                m_stack->setCurrentWidget(loading);
                m_stack->repaint();
                screen = make_screen(section);
                m_stack->removeWidget(loading);
                loading->deleteLater();
                m_cache[section] = screen;
            } else {
                screen = make_screen(section);
            }
            m_stack->addWidget(screen);
        }
        m_stack->setCurrentWidget(screen);
        m_current_screen = screen;
    } catch (const std::exception& error) {
        std::cout << "NAVIGATION_ERROR in " << section << ": " << error.what() << std::endl;
        show_snack(this,
                   pair_text("خطأ في تحميل القسم (", "Error loading section (") + qs(section) + "): " + qs(error.what()),
                   SnackKind::Failure);
    }
    // A screen that is not cached lives only while it is shown.
    if (previous_screen && previous_screen != m_current_screen && !is_cacheable_section(previous)) {
        m_stack->removeWidget(previous_screen);
        previous_screen->deleteLater();
    }
    update();
}

bool MainLayout::on_keyboard_event(QKeyEvent* event) {
    if ((m_current == "quick_orders" || m_current == "pos") && m_current_screen)
        return m_current_screen->handle_keyboard(event);
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    bool shift = event->modifiers() & Qt::ShiftModifier;
    if (m_current == "products" && event->key() == Qt::Key_F1 && !ctrl && !shift && m_current_screen)
        return m_current_screen->show_add_dialog();
    std::string section = section_for_shortcut(event->key(), ctrl, shift);
    if (section.empty() || !menu_contains(section)) return false;
    if (section == "gemini_assistant") {
        open_gemini_assistant();
    } else {
        navigate_to(section);
    }
    return true;
}

void MainLayout::open_gemini_assistant(const std::string& prefill) {
    m_context.gemini_prefill = prefill;
    navigate_to("gemini_assistant");
}

void MainLayout::open_quick_assistant() {
    if (!m_assistant_dialog) {
        m_assistant_dialog = new AssistantDialog(
            *m_context.db, m_context.assistant, [this] { return m_current; },
            [this] { navigate_to("gemini_assistant"); }, this);
    }
    m_unread = 0;
    place_assistant_button();
    if (!m_context.gemini_prefill.empty()) {
        m_assistant_dialog->set_input(qs(m_context.gemini_prefill));
        m_context.gemini_prefill.clear();
    }
    m_assistant_dialog->show();
    m_assistant_dialog->raise();
}

void MainLayout::logout() {
    for (auto& [section, screen] : m_cache)
        if (screen) screen->deleteLater();
    m_cache.clear();
    m_context.current_user.reset();
    if (m_logout) QTimer::singleShot(0, this, m_logout);
}

}  // namespace orvessa::ui
