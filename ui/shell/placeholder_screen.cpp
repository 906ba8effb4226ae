// Placeholder screens and the section -> screen registry.
#include "ui/shell/placeholder_screen.hpp"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "i18n/qt/text_bindings.hpp"
#include "ui/shell/ui_text.hpp"

namespace orvessa::ui {
namespace {
std::map<std::string, ScreenBuilder>& builders() {
    static std::map<std::string, ScreenBuilder> registered;
    return registered;
}
}  // namespace

void register_screen(const std::string& section, ScreenBuilder builder) { builders()[section] = std::move(builder); }

Screen* build_screen(const ScreenArgs& args) {
    auto found = builders().find(args.section);
    if (found != builders().end()) return found->second(args);
    return new PlaceholderScreen(args);
}

PlaceholderScreen::PlaceholderScreen(const ScreenArgs& args) : m_section(args.section) {
    setObjectName(QString::fromStdString("screen_" + args.section));
    auto* texts = new i18n::TextBindings(this);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* icon = new QLabel("🛠", this);
    icon->setObjectName("placeholder_icon");
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(this);
    title->setObjectName("placeholder_title");
    title->setAlignment(Qt::AlignCenter);
    texts->bind(title, "text", "هذا القسم قيد التطوير");
    layout->addWidget(icon);
    layout->addWidget(title);
    if (args.section != "dashboard") {
        auto* back = new QPushButton(this);
        back->setObjectName("back_to_dashboard");
        back->setCursor(Qt::PointingHandCursor);
        texts->bind(back, "text", "العودة للوحة التحكم");
        auto navigate = args.navigate;
        connect(back, &QPushButton::clicked, this, [navigate] { navigate("dashboard"); });
        layout->addWidget(back, 0, Qt::AlignCenter);
    }
    layout->addStretch();
}

}  // namespace orvessa::ui
