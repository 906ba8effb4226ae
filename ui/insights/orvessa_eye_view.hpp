// "Orvessa Eye": the business's risks on four tabs, from the insight operations: fraud and leakage alerts, the
// cash forecast with its collection and payment priorities, customer segments with their actions, and the
// pending profit decisions a manager applies or rejects. Every table exports to PDF and Excel.
#pragma once
#include <functional>

#include <nlohmann/json.hpp>

#include "ui/common/backoffice_screen.hpp"

class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace orvessa::ui::insights {

class OrvessaEyeView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit OrvessaEyeView(const ScreenArgs& args);
    void reload();
    void on_reopen() override { reload(); }
    // Where an export is saved: a save dialog unless a test gives another chooser.
    std::function<QString(const QString&)> choose_path;

private:
    void render();
    void generate_decisions();
    void decide(bool apply);

    QSpinBox* m_days = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_alerts = nullptr;
    QLabel* m_forecast_summary = nullptr;
    QTableWidget* m_forecast = nullptr;
    QLabel* m_collections_title = nullptr;
    QLabel* m_payments_title = nullptr;
    QTableWidget* m_collections = nullptr;
    QTableWidget* m_payments = nullptr;
    QTableWidget* m_growth = nullptr;
    QTableWidget* m_decisions = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_reject = nullptr;
    Json m_data;
};

}  // namespace orvessa::ui::insights
