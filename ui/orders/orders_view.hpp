// Order tracking: the delivery orders through their shipping states, with the state changes of each row,
// cancelling or returning through a return of every line, and the details with the four-step progress.
#pragma once
#include <string>

#include "store/core/json.hpp"
#include "ui/common/backoffice_screen.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace orvessa::ui {

enum class SnackKind;

class OrdersView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit OrdersView(const ScreenArgs& args);

    void load();
    void on_reopen() override { load(); }
    // The state change of one order, as its row's button runs it.
    void change_state(int64_t invoice_id, const std::string& target, bool payment_received);
    void show_details(int64_t invoice_id);

private:
    void fill();
    void say(const QString& text, SnackKind kind);
    // Cancelling or returning a live order: a return of every line, then the states.
    void return_whole_order(int64_t invoice_id, const std::string& target);

    Json m_orders = Json::array();
    QLineEdit* m_search = nullptr;
    QComboBox* m_status = nullptr;
    QLabel* m_pending = nullptr;
    QLabel* m_delivered = nullptr;
    QLabel* m_message = nullptr;
    QTableWidget* m_table = nullptr;
};

}  // namespace orvessa::ui
