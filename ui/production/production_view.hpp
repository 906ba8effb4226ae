// The production screen: the branch's figures over 30 days, the orders with a button per stage, the new-order
// form, the cancel that waits for a manager's approval, and the variance and open-orders reports.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "store/core/json.hpp"
#include "ui/common/backoffice_screen.hpp"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace orvessa::ui::production {

class ProductionView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit ProductionView(const ScreenArgs& args);

    void load();
    bool show_add_dialog() override;
    void on_reopen() override { load(); }
    // Where reports are exported to; a save dialog unless a test sets another.
    std::function<QString(const QString& proposed)> choose_export_path;

private:
    QWidget* build_figures();
    void show_rows();
    void show_figures(const Json& dashboard);
    QWidget* actions_for(const Json& row);
    // Runs a stage of an order; a second click while it is still running is ignored.
    void run_stage(int64_t order_id, const char* operation, Json kwargs);
    void show_details(const Json& row);
    void show_cancel(const Json& row);
    void show_variance();
    void show_open_orders();

    QLineEdit* m_search = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_orders = nullptr;
    QLabel* m_produced = nullptr;
    QLabel* m_waste = nullptr;
    QLabel* m_cost = nullptr;
    QLabel* m_unit_cost = nullptr;
    Json m_rows;
    std::set<int64_t> m_running;
};

}  // namespace orvessa::ui::production
