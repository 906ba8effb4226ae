// PosScreen: the cashier's selling screen. Up to five carts kept in the window store, a product grid fed
// from an in-memory cache loaded on workers, scanner and keyboard input, promotions and bundle offers.
#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/pricing/pos_promotion_book.hpp"
#include "ui/pos/cart.hpp"
#include "ui/pos/checkout/checkout_action.hpp"
#include "ui/pos/pos_settings.hpp"
#include "ui/pos/product_cache.hpp"
#include "ui/common/screen.hpp"
#include "ui/common/window_context.hpp"

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace orvessa::ui::pos {

class CartView;
class Checkout;
class ProductCard;

// How an add was asked for; the dialogs call the pipeline again with what they learnt.
struct AddRequest {
    Json product;  // a product record, or an id (number or digit text)
    double quantity = 1;
    bool weighted = false;
    std::optional<int64_t> variant_id;
    std::optional<std::string> variant_name;
    std::optional<double> manual_price;
    bool confirmed = false;  // past the out-of-stock alternatives
};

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
    pos::Cart& cart() { return m_carts[m_active]; }
    const pos::Cart& cart() const { return m_carts[m_active]; }
    const std::vector<pos::Cart>& carts() const { return m_carts; }
    int active_cart_index() const { return m_active; }
    pos::CartTotals totals();
    double exchange_rate() const { return m_rate; }
    const std::string& currency_symbol() const { return m_symbol; }
    size_t cache_size() const { return m_cache ? m_cache->size() : 0; }
    std::vector<int64_t> grid_product_ids() const;
    bool loading() const { return m_loading; }
    bool promotions_loaded() const { return m_promotions_loaded; }
    QLineEdit* search_field() const { return m_search; }
    WindowContext& context() { return m_context; }
    // The till's checkout, for the shown cart: true when the action was taken.
    bool request_checkout(CheckoutAction action, int key = 0);
    Checkout& checkout() { return *m_checkout; }
    const pos::PosSettings& settings() const { return m_settings; }
    const Json& currencies() const { return m_currencies; }
    // Saves and redraws the shown cart after checkout changed its discount or points.
    void cart_changed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_layout();
    QWidget* build_cart_panel();
    QWidget* build_product_panel();
    void restore_carts();
    void save_carts();
    void sync_cart_currency();
    void update_cart_ui(bool rebuild = true);
    void refresh_totals_only();
    void rebuild_tabs();
    void snack(const QString& text, int kind);

    // Products
    void publish_cache(std::shared_ptr<const pos::ProductCache> cache);
    void refresh_promotions(bool force);
    void build_chips(const Json& categories);
    void layout_cards();
    void ask_store_for(const std::string& text, int limit);
    void on_search_changed(const QString& text);
    void on_search_submitted();
    void open_category_chooser();
    void open_customer_chooser();
    void open_delivery_details();

    // Input
    void process_scan_buffer_later();
    void add_found(const Json& record, double quantity, bool weighted);
    bool lookup_in_cache(const std::string& code, double quantity);
    void voice_command();

    // The add pipeline's parts
    Json resolve_product(const Json& product_or_id);
    double unit_price_for(const Json& record, const AddRequest& request) const;
    bool merge_or_append(const Json& record, const AddRequest& request);
    void open_alternatives(const Json& record, const Json& alternatives, AddRequest request);
    void open_variants(const Json& record, const Json& variants, AddRequest request);
    void open_serials(const Json& record, AddRequest request);
    void open_weight(const Json& record, AddRequest request);
    void open_price(const Json& record, AddRequest request);
    void open_dimensions(const Json& record, AddRequest request);

    WindowContext& m_context;
    std::function<void(const std::string&)> m_navigate;
    pos::PosSettings m_settings;
    Checkout* m_checkout = nullptr;  // a child of the screen
    Json m_currencies;
    Json m_categories;
    std::vector<pos::Cart> m_carts;
    int m_active = 0;
    double m_rate = 1;
    std::string m_symbol;
    int64_t m_branch_id = 1;

    std::shared_ptr<const pos::ProductCache> m_cache;
    std::shared_ptr<const pos::ProductCache> m_store_answer;  // the store's answer to a search the cache missed
    pos::IndexedSearch m_indexed_search;
    std::shared_ptr<const PosPromotionBook> m_promotions = std::make_shared<PosPromotionBook>();
    bool m_promotions_loaded = false;
    bool m_promotions_in_flight = false;
    QElapsedTimer m_promotions_age;
    bool m_loading = false;
    bool m_first_render = true;
    pos::CategorySelection m_category;
    std::string m_search_text;
    std::vector<const PosProduct*> m_grid_products;
    QElapsedTimer m_last_search_render;
    QTimer m_background_refresh;

    // Input state
    std::string m_scan_buffer;
    QElapsedTimer m_key_clock;
    qint64 m_previous_key_ms = -1;
    bool m_scanning = false;
    QTimer m_scan_timer;
    std::string m_last_code;
    QElapsedTimer m_last_code_clock;

    // Widgets
    QLabel* m_title = nullptr;
    QTabBar* m_tabs = nullptr;
    QLabel* m_customer_label = nullptr;
    QLabel* m_project_label = nullptr;
    QPushButton* m_loyalty_button = nullptr;
    pos::CartView* m_cart_view = nullptr;
    QLabel* m_subtotal = nullptr;
    QLabel* m_tax = nullptr;
    QCheckBox* m_delivery = nullptr;
    QLabel* m_delivery_fee = nullptr;
    QLabel* m_bundle_line = nullptr;
    QLabel* m_loyalty_line = nullptr;
    QLabel* m_total = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_voice = nullptr;
    QWidget* m_chip_row = nullptr;
    QHBoxLayout* m_chip_layout = nullptr;
    std::vector<QPushButton*> m_chips;
    QWidget* m_grid_host = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<pos::ProductCard*> m_cards;
    int m_columns = 0;
};

}  // namespace orvessa::ui::pos
