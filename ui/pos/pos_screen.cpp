// The till as a whole: builds its parts, holds what they share (settings, currencies, promotions), routes
// the till's keys, and answers for the parts to the checkout, the window and the tests.
#include "ui/pos/pos_screen.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "store/core/log.hpp"
#include "store/core/store.hpp"
#include "store/pricing/pos_promotion_book.hpp"
#include "ui/pos/add_pipeline.hpp"
#include "ui/pos/cart_panel.hpp"
#include "ui/pos/checkout/checkout.hpp"
#include "ui/pos/product_grid.hpp"
#include "ui/pos/scan_input.hpp"
#include "ui/common/background.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui::pos {

PosScreen::PosScreen(const ScreenArgs& args, QWidget* parent)
    : Screen(parent), m_context(args.context), m_navigate(args.navigate),
      m_promotions(std::make_shared<PosPromotionBook>()) {
    setObjectName("pos_screen");
    Store& store = *m_context.db;
    m_settings = PosSettings::read(store);
    m_checkout = new Checkout(*this);
    m_branch_id = m_context.current_branch.value_or(1);
    try {
        m_currencies = store.call(m_context.actor(), "get_all_currencies", Json::array(), Json::object());
    } catch (const std::exception& error) {
        log::debug("POS_CURRENCIES_ERR", error.what());
        m_currencies = Json::array();
    }
    m_scan = new ScanInput(*this);
    m_adder = std::make_unique<AddPipeline>(*this);
    build_layout();
    m_cart_panel->update_cart_ui(true);
    m_grid->load_products();
}

PosScreen::~PosScreen() = default;

void PosScreen::build_layout() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    m_cart_panel = new CartPanel(*this, this);
    m_grid = new ProductGrid(*this, this);
    m_scan->watch(m_grid->search_field());
    // In Arabic the layout direction mirrors the row: the cart sits on the right.
    row->addWidget(m_cart_panel);
    row->addWidget(m_grid, 1);
}

bool PosScreen::handle_keyboard(QKeyEvent* event) {
    int key = event->key();
    Qt::KeyboardModifiers modifiers = event->modifiers();
    bool function_key = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    if (function_key && request_checkout(CheckoutAction::PaymentShortcut, key)) return true;
    if (modifiers & Qt::AltModifier) {
        if (key == Qt::Key_0) {
            select_category({});
        } else if (key >= Qt::Key_1 && key <= Qt::Key_9) {
            m_grid->select_listed_category(static_cast<size_t>(key - Qt::Key_1));
        }
        return true;
    }
    if ((modifiers & Qt::ControlModifier) && key == Qt::Key_F) {
        search_field()->setFocus();
        search_field()->selectAll();
        return true;
    }
    m_scan->key_arrived();
    switch (key) {
        case Qt::Key_F12:
        case Qt::Key_F11: request_checkout(CheckoutAction::Pay); return true;
        case Qt::Key_F10: request_checkout(CheckoutAction::FastCash); return true;
        case Qt::Key_F4: m_cart_panel->open_customer_chooser(); return true;
        case Qt::Key_F3: request_checkout(CheckoutAction::SaveQuotation); return true;
        case Qt::Key_Escape: clear_cart(); return true;
        default: break;
    }
    return m_scan->take_key(event);
}

bool PosScreen::add_to_cart(AddRequest request) { return m_adder->add_to_cart(std::move(request)); }

void PosScreen::handle_barcode(const std::string& text, bool from_search, std::optional<double> manual_quantity,
                               std::function<void(bool)> done) {
    m_scan->handle_barcode(text, from_search, manual_quantity, std::move(done));
}

// A change of the shown cart redraws the grid: the cards' prices follow the cart's customer and currency.
bool PosScreen::new_cart() {
    if (!m_cart_panel->new_cart()) return false;
    show_grid(m_grid->search_text());
    return true;
}

bool PosScreen::close_cart() {
    if (!m_cart_panel->close_cart()) return false;
    show_grid(m_grid->search_text());
    return true;
}

void PosScreen::select_cart(int index) {
    if (m_cart_panel->select_cart(index)) show_grid(m_grid->search_text());
}

void PosScreen::clear_cart() { m_cart_panel->clear_cart(); }

void PosScreen::select_customer(const Json& customer) {
    m_cart_panel->select_customer(customer);
    show_grid(m_grid->search_text());
}

void PosScreen::set_delivery(bool on, const std::string& address, const std::string& phone, double fee) {
    m_cart_panel->set_delivery(on, address, phone, fee);
}

void PosScreen::load_products(bool announce, int limit) { m_grid->load_products(announce, limit); }

void PosScreen::show_grid(const std::string& search) { m_grid->show_grid(search); }

void PosScreen::select_category(const CategorySelection& selection) { m_grid->select_category(selection); }

Cart& PosScreen::cart() { return m_cart_panel->cart(); }

const Cart& PosScreen::cart() const { return m_cart_panel->cart(); }

const std::vector<Cart>& PosScreen::carts() const { return m_cart_panel->carts(); }

int PosScreen::active_cart_index() const { return m_cart_panel->active_index(); }

CartTotals PosScreen::totals() {
    m_settings.reread_live(*m_context.db);
    return m_cart_panel->totals();
}

double PosScreen::exchange_rate() const { return m_cart_panel->exchange_rate(); }

const std::string& PosScreen::currency_symbol() const { return m_cart_panel->currency_symbol(); }

size_t PosScreen::cache_size() const { return m_grid->cache_size(); }

std::vector<int64_t> PosScreen::grid_product_ids() const { return m_grid->shown_product_ids(); }

bool PosScreen::loading() const { return m_grid->loading(); }

QLineEdit* PosScreen::search_field() const { return m_grid->search_field(); }

bool PosScreen::request_checkout(CheckoutAction action, int key) { return m_checkout->handle(action, key); }

void PosScreen::cart_changed() {
    m_cart_panel->save_carts();
    m_cart_panel->update_cart_ui(true);
}

void PosScreen::sale_finished() {
    clear_cart();
    search_field()->clear();
    show_grid();
    load_products(false, static_cast<int>(cache_size()));  // the cards' stock after the sale
}

void PosScreen::refresh_promotions(bool force) {
    if (m_promotions_in_flight) return;
    if (!force && m_promotions_loaded && m_promotions_age.isValid() && m_promotions_age.elapsed() < 30000) return;
    m_promotions_in_flight = true;
    Store* store = m_context.db;
    Actor actor = m_context.actor();
    run_in_background(this, [this, store, actor]() -> std::function<void()> {
        std::shared_ptr<const PosPromotionBook> book;
        try {
            book = std::make_shared<const PosPromotionBook>(
                store->call(actor, "get_all_active_promotions", Json::array(), Json::object()));
        } catch (const std::exception& error) {
            log::debug("PROMO_REFRESH_ERR", error.what());
        }
        return [this, book] {
            m_promotions_in_flight = false;
            if (!book) return;
            m_promotions = book;
            m_promotions_loaded = true;
            m_promotions_age.start();
            m_cart_panel->update_cart_ui(true);
            m_grid->layout_cards();  // the cards' promotion prices
        };
    });
}

void PosScreen::focus_search_later() {
    QTimer::singleShot(0, this, [this] { search_field()->setFocus(); });
}

void PosScreen::on_reopen() {
    try {
        m_settings.reread_live(*m_context.db);
        m_cart_panel->sync_cart_currency();
        refresh_promotions(false);
        m_cart_panel->update_cart_ui(true);
        focus_search_later();
    } catch (const std::exception& error) {
        log::debug("POS_REOPEN_ERR", error.what());
    }
}

void PosScreen::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    focus_search_later();
}

void PosScreen::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    QTimer::singleShot(0, this, [this] { m_grid->layout_cards(); });
}

}  // namespace orvessa::ui::pos
