// The main window's header: the sidebar toggle, the open section's title, the currency and the date.
#pragma once
#include <QFrame>
#include <functional>
#include <string>

#include "ui/shell/responsive_metrics.hpp"

class QLabel;
class QToolButton;

namespace orvessa::ui {

class MainHeader : public QFrame {
    Q_OBJECT
public:
    MainHeader(const std::string& currency, std::function<void()> toggle_sidebar, QWidget* parent);

    // Shows the title of `section` at the layout's sizes; the toggle's tip follows the sidebar state.
    void show_state(const std::string& section, const ResponsiveMetrics& metrics, bool sidebar_collapsed);
    bool date_chip_visible() const;

private:
    QToolButton* m_collapse_button = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_date_chip = nullptr;
};

}  // namespace orvessa::ui
