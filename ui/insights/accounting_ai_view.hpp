// "Accounting AI": the accounting copilot's reading of the books for the owner: the health score and status, the
// summary in the user's language, today's focus, the alerts and action plan, the largest balances and the latest
// entries. Each table exports to PDF and Excel.
#pragma once
#include <functional>

#include <nlohmann/json.hpp>

#include "ui/common/backoffice_screen.hpp"

class QLabel;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace orvessa::ui::insights {

class AccountingAiView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit AccountingAiView(const ScreenArgs& args);
    void reload();
    void on_reopen() override { reload(); }
    std::function<QString(const QString&)> choose_path;

private:
    void render();

    QSpinBox* m_days = nullptr;
    QLabel* m_score = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_ratios = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_focus = nullptr;
    QTableWidget* m_alerts = nullptr;
    QTableWidget* m_plan = nullptr;
    QTableWidget* m_balances = nullptr;
    QTableWidget* m_entries = nullptr;
    Json m_data;
};

}  // namespace orvessa::ui::insights
