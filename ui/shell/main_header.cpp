// The header's look comes from the style sheet; the title's size follows the layout through its variant.
#include "ui/shell/main_header.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

#include "store/core/clock.hpp"
#include "ui/shell/menu.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

// Builds a row with the sidebar toggle, the section title, the currency and the date, and leaves
// the title empty until show_state() fills it. MainLayout calls show_state() again when the
// section, the sidebar state or the size class changes, so what varies is set there and what stays
// is set here. The child widgets belong to the frame and are deleted with it.
MainHeader::MainHeader(const std::string& currency, std::function<void()> toggle_sidebar, QWidget* parent)
    : QFrame(parent) {
    setObjectName("header");
    auto* row = new QHBoxLayout(this);
    m_collapse_button = new QToolButton(this);
    m_collapse_button->setObjectName("collapse_button");
    m_collapse_button->setText("☰");
    connect(m_collapse_button, &QToolButton::clicked, this, [toggle_sidebar] { toggle_sidebar(); });
    m_title = new QLabel(this);
    m_title->setObjectName("header_title");
    auto* currency_chip = new QLabel(qs(currency), this);
    currency_chip->setObjectName("currency_chip");
    std::string date = today();
    std::replace(date.begin(), date.end(), '-', '/');
    m_date_chip = new QLabel(qs(date), this);
    m_date_chip->setObjectName("date_chip");
    row->addWidget(m_collapse_button);
    // The stretch of 1 gives the title the spare width, which keeps the two chips at the far end.
    row->addWidget(m_title, 1);
    row->addWidget(currency_chip);
    row->addWidget(m_date_chip);
}

void MainHeader::show_state(const std::string& section, const ResponsiveMetrics& metrics, bool sidebar_collapsed) {
    setFixedHeight(metrics.header_height);
    m_title->setText(qs(section_title(section)));
    set_variant(m_title, layout_size_name(metrics));
    m_date_chip->setVisible(metrics.date_chip);
    m_collapse_button->setToolTip(sidebar_collapsed ? pair_text("توسيع القائمة", "Expand sidebar")
                                                    : pair_text("تصغير القائمة", "Collapse sidebar"));
}

// isHidden() reports the chip's own flag, so the answer holds even before the window is shown,
// when isVisible() would be false.
bool MainHeader::date_chip_visible() const { return !m_date_chip->isHidden(); }

}  // namespace orvessa::ui
