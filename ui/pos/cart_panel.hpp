// The till's cart panel: the tabs of up to five carts (kept in the window store between visits), the
// customer and project labels, the lines of the shown cart, its totals and delivery, and the pay buttons.
#pragma once
#include <QFrame>
#include <cstddef>
#include <string>
#include <vector>

#include "ui/pos/cart.hpp"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabBar;
class QVBoxLayout;

namespace orvessa::ui::pos {

class CartView;
class PosScreen;

class CartPanel : public QFrame {
    Q_OBJECT
public:
    // Restores the carts the window store kept; the till's settings and currencies must be read already.
    CartPanel(PosScreen& till, QWidget* parent);

    Cart& cart() { return m_carts[static_cast<size_t>(m_active)]; }
    const Cart& cart() const { return m_carts[static_cast<size_t>(m_active)]; }
    const std::vector<Cart>& carts() const { return m_carts; }
    int active_index() const { return m_active; }
    // Base units per unit of the shown cart's currency, and that currency's symbol.
    double exchange_rate() const { return m_rate; }
    const std::string& currency_symbol() const { return m_symbol; }
    // The shown cart's figures in its currency (the till reads its live settings first).
    CartTotals totals();

    bool new_cart();
    bool close_cart();
    bool select_cart(int index);  // false for an index with no cart
    void clear_cart();
    // The customer of the shown cart; a preferred currency moves the cart to it.
    void select_customer(const Json& customer);
    void set_delivery(bool on, const std::string& address, const std::string& phone, double fee);
    void open_customer_chooser();

    void save_carts();
    // Reads the shown cart's rate and symbol from the till's currencies.
    void sync_cart_currency();
    void update_cart_ui(bool rebuild = true);
    void refresh_totals_only();
    // A line's quantity changed: its row is updated in place when it has one of its own and no bundle offer
    // may pair it, else the whole cart is drawn again.
    void show_line_change(size_t index);

private:
    void build_header(QVBoxLayout* column);
    void build_lines(QVBoxLayout* column);
    void build_figures(QVBoxLayout* column);
    void build_buttons(QVBoxLayout* column);
    void restore_carts();
    void rebuild_tabs();
    void open_delivery_details();

    PosScreen& m_till;
    std::vector<Cart> m_carts;
    int m_active = 0;
    double m_rate = 1;
    std::string m_symbol;

    QLabel* m_title = nullptr;
    QTabBar* m_tabs = nullptr;
    QLabel* m_customer_label = nullptr;
    QLabel* m_project_label = nullptr;
    QPushButton* m_loyalty_button = nullptr;
    CartView* m_cart_view = nullptr;
    QLabel* m_subtotal = nullptr;
    QLabel* m_tax = nullptr;
    QCheckBox* m_delivery = nullptr;
    QLabel* m_delivery_fee = nullptr;
    QLabel* m_bundle_line = nullptr;
    QLabel* m_loyalty_line = nullptr;
    QLabel* m_total = nullptr;
};

}  // namespace orvessa::ui::pos
