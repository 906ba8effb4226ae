// The keyboard-only fast purchase entry: type to search (the first 10 products), arrows move the highlight
// (wrapping), Enter picks, then quantity and cost with Enter between them; the list, the paid amount and
// what is left as debt; saved as a posted purchase through the purchases screen.
#pragma once
#include <QDialog>

#include "store/core/json.hpp"
#include "ui/purchases/purchase_cart.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTableWidget;

namespace orvessa::ui {

class PurchasesView;

class FastPurchaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit FastPurchaseDialog(PurchasesView* view);

    const PurchaseCart& cart() const { return m_cart; }
    int highlighted() const;
    void pick();      // the highlighted result (the first when none)
    void confirm();   // the quantity and cost typed for the picked product
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(const QString& text);
    void show_lines();
    void move_highlight(int step);

    PurchasesView* m_view;
    PurchaseCart m_cart;
    Json m_results = Json::array();
    Json m_picked;
    unsigned m_generation = 0;
    QComboBox* m_supplier = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QStackedWidget* m_entry = nullptr;
    QLabel* m_picked_name = nullptr;
    QLineEdit* m_quantity = nullptr;
    QLineEdit* m_cost = nullptr;
    QTableWidget* m_lines = nullptr;
    QLineEdit* m_paid = nullptr;
    QLabel* m_remaining = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_message = nullptr;
};

}  // namespace orvessa::ui
