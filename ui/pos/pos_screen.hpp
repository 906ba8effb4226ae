// PosScreen: the cashier's selling screen. It coordinates the till's parts, each in its own files: the cart
// panel (up to five carts kept in the window store), the product grid (a cache loaded on workers), the scan
// input (scanner and keyboard) and the add pipeline; it holds what they share (settings, currencies,
// promotions and bundle offers) and owns the checkout.
#pragma once
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/pos/add_request.hpp"
#include "ui/pos/cart.hpp"
#include "ui/pos/checkout/checkout_action.hpp"
#include "ui/pos/pos_settings.hpp"
#include "ui/common/screen.hpp"

class QLineEdit;

namespace orvessa {
class PosPromotionBook;
}

namespace orvessa::ui::pos {

class AddPipeline;
class CartPanel;
class Checkout;
class ProductGrid;
class ScanInput;
struct CategorySelection;

class PosScreen : public Screen {
    Q_OBJECT
public:
    explicit PosScreen(const ScreenArgs& args, QWidget* parent = nullptr);
    ~PosScreen() override;

    bool has_keyboard_handler() const override { return true; }
    bool handle_keyboard(QKeyEvent* event) override;
    void on_reopen() override;

    // The add pipeline; returns true when a line was added or merged.
    bool add_to_cart(AddRequest request);
    // Processes a scanned or typed code: cache, catalog, serials, then the scale layout. `done` gets found or
    // not found, at once for a cache hit, after the store look-ups (on a worker) otherwise.
    void handle_barcode(const std::string& text, bool from_search, std::optional<double> manual_quantity = std::nullopt,
                        std::function<void(bool)> done = {});

    bool new_cart();
    bool close_cart();
    void select_cart(int index);
    void clear_cart();
    void select_customer(const Json& customer);
    void set_delivery(bool on, const std::string& address, const std::string& phone, double fee);
    // The first load shows a few products at once and fetches the rest on a worker; later loads replace the
    // cache with `limit` products (the full size when 0).
    void load_products(bool announce = false, int limit = 0);
    void show_grid(const std::string& search = "");
    void select_category(const pos::CategorySelection& selection);
    // The currently shown cart and its figures.
    pos::Cart& cart();
    const pos::Cart& cart() const;
    const std::vector<pos::Cart>& carts() const;
    int active_cart_index() const;
    pos::CartTotals totals();
    double exchange_rate() const;
    const std::string& currency_symbol() const;
    size_t cache_size() const;
    std::vector<int64_t> grid_product_ids() const;
    bool loading() const;
    bool promotions_loaded() const { return m_promotions_loaded; }
    QLineEdit* search_field() const;
    WindowContext& context() { return m_context; }
    // The till's checkout, for the shown cart: true when the action was taken.
    bool request_checkout(CheckoutAction action, int key = 0);
    Checkout& checkout() { return *m_checkout; }
    const pos::PosSettings& settings() const { return m_settings; }
    const Json& currencies() const { return m_currencies; }
    // Saves and redraws the shown cart after checkout changed its discount or points.
    void cart_changed();
    // After a sale: the cart is emptied, the grid shows every product again and its stock is read anew.
    void sale_finished();

    // The active promotions and bundle offers, read again on a worker when `force` or older than 30 seconds;
    // the cart and the cards follow when they arrive.
    const PosPromotionBook& promotions() const { return *m_promotions; }
    void refresh_promotions(bool force);
    int64_t branch_id() const { return m_branch_id; }

    // The till's parts, for one another.
    CartPanel& cart_panel() { return *m_cart_panel; }
    ProductGrid& product_grid() { return *m_grid; }
    const ProductGrid& product_grid() const { return *m_grid; }
    ScanInput& scan_input() { return *m_scan; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_layout();
    void focus_search_later();

    WindowContext& m_context;
    std::function<void(const std::string&)> m_navigate;
    pos::PosSettings m_settings;
    Checkout* m_checkout = nullptr;  // a child of the screen
    Json m_currencies;
    int64_t m_branch_id = 1;

    std::shared_ptr<const PosPromotionBook> m_promotions;
    bool m_promotions_loaded = false;
    bool m_promotions_in_flight = false;
    QElapsedTimer m_promotions_age;

    // The parts: the two panels are child widgets, the scan input a child object.
    CartPanel* m_cart_panel = nullptr;
    ProductGrid* m_grid = nullptr;
    ScanInput* m_scan = nullptr;
    std::unique_ptr<AddPipeline> m_adder;
};

}  // namespace orvessa::ui::pos
