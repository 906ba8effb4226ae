// The quick orders screen: phone and counter orders of known customers taken by keyboard alone. A customer
// is picked by typing, products by name or barcode with "name*3" or "name 3", lines priced by the customer's
// price rules, and the order paid in cash, on credit or as a quick mixed payment.
#pragma once
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/quick_orders/quick_order.hpp"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace orvessa::ui {

enum class SnackKind;

class QuickOrdersView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit QuickOrdersView(const ScreenArgs& args);

    bool has_keyboard_handler() const override { return true; }
    // Arrow Up, Arrow Down and Enter in the entry, the quantity or the customer search; the area that had
    // the focus last decides what they do.
    bool handle_keyboard(QKeyEvent* event) override;
    void on_reopen() override { load_base_data(); }

    const quick_orders::QuickOrder& order() const { return m_order; }
    std::optional<int64_t> customer_id() const;
    // Price look-ups still running (the pay buttons wait for them).
    int pricing_running() const { return m_pricing_running; }

    // The order's actions, as the buttons run them.
    void pay(bool credit);
    void open_mixed_payment();
    void clear_order();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Product {
        int64_t id = 0;
        std::string name;
        std::string barcode;
        double sell_price = 0;
        QString lower_name;
        QString lower_barcode;
    };

    QWidget* build_customer_row();
    QWidget* build_product_row();
    QWidget* build_order_box();
    QWidget* build_footer();
    void load_base_data();

    // Suggestions, recomputed as the texts change.
    void update_product_suggestions();
    void update_customer_suggestions();
    void move_product_highlight(int step);
    void move_customer_highlight(int step);
    void show_product_suggestions();
    void show_customer_suggestions();

    void add_from_entry();
    void add_product(const Product& product, double quantity);
    void select_customer_by_search();
    void select_customer(const Json& customer);
    void open_quick_customer();
    void edit_line_quantity(size_t index);
    void change_line(size_t index, double delta);

    // Prices every line (or those of one product) for the customer and the line's quantity on a worker.
    void reprice(std::optional<int64_t> only_product = std::nullopt);
    void refresh_order();
    void say(const QString& text, SnackKind kind);
    QString money(double amount) const;
    bool ready_to_pay();
    // The arguments every invoice of this screen shares: branch, user, customer, lines, figures, project.
    Json sale_arguments(const std::string& notes_suffix) const;
    void after_sale(int64_t invoice_id);

    quick_orders::QuickOrder m_order;
    std::vector<Product> m_products;
    Json m_customers = Json::array();
    Json m_projects = Json::array();
    Json m_currencies = Json::array();
    std::optional<Json> m_customer;
    double m_tax_rate = 0;
    std::string m_currency = "ILS";
    double m_rate = 1;
    int m_pricing_running = 0;
    std::string m_area = "product";

    std::vector<size_t> m_product_matches;
    int m_product_highlight = 0;
    std::vector<size_t> m_customer_matches;
    int m_customer_highlight = 0;
    bool m_copying_suggestion = false;  // a highlight copied into a field is not a new search

    QLineEdit* m_customer_search = nullptr;
    QComboBox* m_project = nullptr;
    QFrame* m_customer_box = nullptr;
    QListWidget* m_customer_list = nullptr;
    QLineEdit* m_entry = nullptr;
    QLineEdit* m_quantity = nullptr;
    QFrame* m_product_box = nullptr;
    QLabel* m_product_hint = nullptr;
    QListWidget* m_product_list = nullptr;
    QLabel* m_summary = nullptr;
    QTableWidget* m_lines = nullptr;
    QLineEdit* m_notes = nullptr;
    QLabel* m_subtotal = nullptr;
    QLabel* m_tax = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_cash = nullptr;
    QPushButton* m_credit = nullptr;
    QPushButton* m_mixed = nullptr;
    QPushButton* m_clear = nullptr;
};

}  // namespace orvessa::ui
