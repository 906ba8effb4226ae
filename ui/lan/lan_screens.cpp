// The settings section as the LAN area builds it: a scrollable page holding the LAN server section.
#include "ui/lan/lan_screens.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/lan/lan_section.hpp"
#include "ui/common/screen.hpp"

namespace orvessa::ui {
namespace {

class LanSettingsScreen : public Screen {
public:
    explicit LanSettingsScreen(const ScreenArgs& args) {
        setObjectName("lan_settings_screen");
        auto* layout = new QVBoxLayout(this);
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        m_section = new LanServerSection(args.context, scroll);
        scroll->setWidget(m_section);
        layout->addWidget(scroll);
    }
    void on_reopen() override { m_section->refresh(); }

private:
    LanServerSection* m_section = nullptr;
};

}  // namespace

void register_lan_screens() {
    register_screen("settings", [](const ScreenArgs& args) -> Screen* { return new LanSettingsScreen(args); });
}

}  // namespace orvessa::ui
