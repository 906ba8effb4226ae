// Receivables: what customers owe, what we owe suppliers and the net position, each side aged in buckets
// (current, 31-60, 61-90, 91-120, over 120 days), collection from a customer's row, every table exportable.
#pragma once
#include <functional>
#include <string>

#include "ui/common/backoffice_screen.hpp"

class QLabel;
class QTabWidget;
class QTableWidget;

namespace orvessa::ui {

class ReceivablesView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit ReceivablesView(const ScreenArgs& args);

    void load();
    void collect_selected();  // from the customers' table
    void export_current(bool as_pdf);
    void on_reopen() override { load(); }

    std::function<bool(const std::string& path)> page_opener;
    std::function<QString(const QString& proposed)> choose_path;

private:
    void show_figures(const Json& results);

    QLabel* m_receivables = nullptr;
    QLabel* m_payables = nullptr;
    QLabel* m_net = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_customers = nullptr;
    QTableWidget* m_suppliers = nullptr;
    Json m_customer_rows = Json::array();
};

}  // namespace orvessa::ui
