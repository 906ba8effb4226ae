// The placeholder screen of a section that has no screen of its own.
#include "ui/shell/placeholder_screen.hpp"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
// Fills a section that build_screen() returns no screen for with an icon, a notice and a button
// that leads back to the dashboard through the navigate callback in its arguments.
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
    // On the dashboard itself the button would only reopen the same section, so it is left out.
    if (args.section != "dashboard") {
        auto* back = new QPushButton(this);
        back->setObjectName("back_to_dashboard");
        back->setCursor(Qt::PointingHandCursor);
        texts->bind(back, "text", "العودة للوحة التحكم");
        // Copied because args is only a reference, and Navigator's ScreenArgs is a local that is
        // gone by the time of a click.
        auto navigate = args.navigate;
        connect(back, &QPushButton::clicked, this, [navigate] { navigate("dashboard"); });
        layout->addWidget(back, 0, Qt::AlignCenter);
    }
    layout->addStretch();
}

}  // namespace orvessa::ui
