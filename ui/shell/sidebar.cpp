// The sidebar is built again whenever the section, the width or the language changes: the menu is short.
#include "ui/shell/sidebar.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "ui/shell/menu.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// Builds the side column with brand, menu and footer, and reports clicks through the two callbacks
// in Actions. The constructor only stores its data and makes an empty layout, so nothing shows
// until rebuild() is called. Each rebuild throws the old widgets away and creates new ones for the
// given width and section. build_menu() decides which entries appear, and the keys of the
// clickable ones are kept in m_menu_keys, from which contains() answers; before the first rebuild
// it finds none.
QString role_name(const std::string& role) {
    if (role == "admin" || role == "manager" || role == "cashier") return key_text(role);
    if (role == "accountant") return pair_text("محاسب", "Accountant");
    if (role.empty()) return key_text("user");
    return qs(role);
}

}  // namespace

// The device row is copied, so the caller's Json need not outlive the sidebar, whereas the store
// is held by reference and must.
Sidebar::Sidebar(Store& db, std::optional<CurrentUser> user, const Json& device, Actions actions, QWidget* parent)
    : QFrame(parent), m_db(db), m_user(std::move(user)), m_device(std::make_unique<Json>(device)),
      m_actions(std::move(actions)) {
    setObjectName("sidebar");
    new QVBoxLayout(this);
}

// Defined here because unique_ptr can delete the Json only where its type is complete.
Sidebar::~Sidebar() = default;

bool Sidebar::contains(const std::string& section) const {
    return std::find(m_menu_keys.begin(), m_menu_keys.end(), section) != m_menu_keys.end();
}

void Sidebar::rebuild(bool collapsed, int width, const std::string& current) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    // takeAt() hands over the layout item but not its widget, so both are released separately.
    // deleteLater() matters because a rebuild may be set off by a click on one of these very
    // buttons, which must survive until its signal has been handled.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    setFixedWidth(width);
    column->addWidget(build_brand(collapsed));
    // The stretch of 1 gives the menu all spare height, which keeps the footer at the bottom.
    column->addWidget(build_menu_list(collapsed, current), 1);
    column->addWidget(build_footer(collapsed));
}

QWidget* Sidebar::build_brand(bool collapsed) {
    auto* brand = new QWidget(this);
    auto* brand_row = new QHBoxLayout(brand);
    auto* logo = new QLabel("O", brand);
    logo->setObjectName("sidebar_logo");
    logo->setFixedSize(40, 40);
    logo->setAlignment(Qt::AlignCenter);
    brand_row->addWidget(logo);
    if (!collapsed) {
        auto* names = new QVBoxLayout;
        auto* name = new QLabel(qs("أورفيسا"), brand);
        name->setObjectName("brand_name");
        auto* tagline = new QLabel("POS PREMIUM", brand);
        tagline->setObjectName("brand_tagline");
        names->addWidget(name);
        names->addWidget(tagline);
        brand_row->addLayout(names, 1);
    }
    return brand;
}

QWidget* Sidebar::build_menu_list(bool collapsed, const std::string& current) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("menu_scroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* entries = new QVBoxLayout(list);
    entries->setSpacing(2);
    // Emptied with each build so that the keys match the buttons now shown.
    m_menu_keys.clear();
    for (const MenuEntry* entry : build_menu(m_db, m_user ? &*m_user : nullptr, *m_device, collapsed)) {
        QString text = pair_text(entry->arabic, entry->english);
        // An entry with an empty key is a group heading: it gets a plain label, no click and no
        // place in m_menu_keys.
        if (!*entry->key) {
            auto* header = new QLabel(text, list);
            header->setObjectName("menu_header");
            entries->addWidget(header);
            continue;
        }
        std::string key = entry->key;
        m_menu_keys.push_back(key);
        auto* item = new QToolButton(list);
        item->setObjectName(QString::fromStdString("menu_" + key));
        item->setToolButtonStyle(Qt::ToolButtonTextOnly);
        item->setText(collapsed ? qs(entry->icon) : qs(entry->icon) + "  " + text);
        // Collapsed buttons show the icon alone, so the name moves to the tip.
        if (collapsed) item->setToolTip(text);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setProperty("current", key == current);
        item->setCursor(Qt::PointingHandCursor);
        connect(item, &QToolButton::clicked, this, [this, key] { m_actions.choose(key); });
        entries->addWidget(item);
    }
    entries->addStretch();
    scroll->setWidget(list);
    return scroll;
}

QWidget* Sidebar::build_footer(bool collapsed) {
    auto* footer = new QWidget(this);
    auto* footer_row = new QHBoxLayout(footer);
    if (!collapsed) {
        auto* who = new QVBoxLayout;
        // Without a user, or with an empty full name, the general word for a user stands in.
        auto* name = new QLabel(m_user && !m_user->full_name.empty() ? qs(m_user->full_name) : key_text("user"), footer);
        name->setObjectName("user_name");
        auto* role = new QLabel(role_name(m_user ? m_user->role : ""), footer);
        role->setObjectName("user_role");
        who->addWidget(name);
        who->addWidget(role);
        footer_row->addLayout(who, 1);
    }
    auto* leave = new QToolButton(footer);
    leave->setObjectName("logout_button");
    leave->setText("🚪");
    leave->setToolTip(key_text("logout"));
    connect(leave, &QToolButton::clicked, this, [this] { m_actions.logout(); });
    footer_row->addWidget(leave);
    return footer;
}

}  // namespace orvessa::ui
