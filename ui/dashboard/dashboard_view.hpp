// The first screen after login: the day at a glance, from store operations only, rebuilt whenever it is shown
// again and on a language switch.
#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/common/backoffice_screen.hpp"

class QScrollArea;
class QWidget;

namespace orvessa::ui::dashboard {

class DashboardView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit DashboardView(const ScreenArgs& args);
    // Reads every figure again on a worker, then rebuilds the page.
    void reload();
    void on_reopen() override { reload(); }
    // The figures the page shows now (null until the first read arrives).
    const Json& figures() const { return m_figures; }

private:
    void render();
    QWidget* banner(QWidget* parent);
    QWidget* figure_cards(QWidget* parent);
    QWidget* management_panel(QWidget* parent);
    QWidget* checks_panel(QWidget* parent);
    QWidget* charts(QWidget* parent);
    QWidget* quick_actions(QWidget* parent);
    QWidget* lists(QWidget* parent);

    std::function<void(const std::string&)> m_navigate;
    QScrollArea* m_scroll = nullptr;
    Json m_figures;
};

}  // namespace orvessa::ui::dashboard
