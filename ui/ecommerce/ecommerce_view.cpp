/*
 * Builds the web store page from three cards and runs its loads, saves, imports and exports on
 * workers. A method gathers what the work needs on the UI thread and hands it to
 * run_in_background; the function the worker returns then writes the outcome into members and
 * widgets, back on the UI thread. Flags such as m_loading and m_long_running are touched on the UI
 * thread alone and need no lock, while the progress counters are atomics because a worker writes
 * them. Fetched rows and orders stay in m_rows and m_last_orders, so they can be redrawn without a
 * new fetch.
 */
#include "ui/ecommerce/ecommerce_view.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "net/webstore/ecommerce_engine.hpp"
#include "store/core/row_values.hpp"
#include "store/core/store.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "ui/ecommerce/settings_writer.hpp"
#include "ui/ecommerce/web_product_card.hpp"

namespace orvessa::ui {
namespace {

// Width reckoned for one grid column: 260 for the card plus 12, so 272. show_rows and resizeEvent
// both divide by it; if they used different widths, a resize could rebuild the grid for no reason.
constexpr int kCardCell = WebProductCard::kMaxWidth + 12;

// read_settings asks for these keys one by one. A new settings field needs its key here as well,
// or it stays blank when the screen opens.
const char* const kSettingKeys[] = {"ecommerce_url", "ecommerce_consumer_key", "ecommerce_consumer_secret",
                                    "ecommerce_sync_stock"};

// The size is scaled from the label's own font, so headings follow the application font: 10 points
// become 11.5.
QLabel* heading(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    label->setFont(font);
    return label;
}

QFrame* card(QWidget* parent, const char* name) {
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    set_variant(box, "card");
    return box;
}

}  // namespace

EcommerceView::EcommerceView(WindowContext& context, QWidget* parent)
    : Screen(parent), m_context(context), m_writer(std::make_shared<SettingsWriter>(context.db, context.actor())) {
    setObjectName("ecommerce_view");
    // Must exist before the build_ calls below, which bind their captions through it.
    m_texts = new i18n::TextBindings(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(build_settings());
    layout->addWidget(build_products(), 1);
    layout->addWidget(build_orders());
    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Single shot: each finished load arms the next one, so a slow load cannot pile up further
    // reloads behind it.
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, [this] { load_products(); });
    m_search_quiet.setSingleShot(true);
    m_search_quiet.setInterval(kSearchQuietMs);
    connect(&m_search_quiet, &QTimer::timeout, this, [this] { load_products(); });
    // The worker does not touch the bar; this timer copies the shared counters into it ten times a
    // second. With a total of 40 and 10 done, the bar stands at a quarter.
    m_progress_poll.setInterval(100);
    connect(&m_progress_poll, &QTimer::timeout, this, [this] {
        if (m_total->load() <= 0) return;  // still busy without figures
        m_progress->setMaximum(m_total->load());
        m_progress->setValue(m_done->load());
    });
    // Figures, cards and order rows are made in code and not bound one by one, so this callback
    // redraws them from the kept data. It uses m_figures, m_grid and m_orders, and so has to come
    // after the build_ calls.
    m_texts->bind_custom(this, [this] {
        show_figures();
        show_rows();
        show_orders(m_last_orders);
    });
    // Comes after build_settings, since its result is written into the fields made there.
    read_settings();
}

EcommerceView::~EcommerceView() = default;

// Callers that start a worker copy this shared pointer into it, which keeps the engine alive until
// the worker is done.
std::shared_ptr<net::EcommerceEngine> EcommerceView::engine() const { return net::get_ecommerce_engine(*m_context.db); }

// The branch chosen in the window wins over the user's own branch, and 1 is the last resort, so
// callers always get a usable number.
int64_t EcommerceView::branch_id() const {
    if (m_context.current_branch) return *m_context.current_branch;
    if (m_context.current_user && m_context.current_user->branch_id) return *m_context.current_user->branch_id;
    return 1;
}

QWidget* EcommerceView::build_settings() {
    QFrame* box = card(this, "ecommerce_settings");
    auto* layout = new QVBoxLayout(box);
    auto* title = heading(box, "ecommerce_title");
    bind_pair(*m_texts, title, "text", "المتجر الإلكتروني", "E-commerce");
    layout->addWidget(title);

    auto* form = new QGridLayout();
    // Captures by reference, which holds only because it is called before build_settings returns;
    // do not hand it to a signal.
    auto add_field = [&](int row, const char* name, std::string arabic, std::string english) {
        auto* label = new QLabel(box);
        bind_pair(*m_texts, label, "text", std::move(arabic), std::move(english));
        auto* edit = new QLineEdit(box);
        edit->setObjectName(name);
        form->addWidget(label, row, 0);
        form->addWidget(edit, row, 1);
        return edit;
    };
    m_url = add_field(0, "ecommerce_url", "رابط المتجر (URL)", "Store URL");
    m_url->setPlaceholderText("https://shop.example.com");
    m_key = add_field(1, "ecommerce_consumer_key", "Consumer Key", "Consumer Key");
    m_secret = add_field(2, "ecommerce_consumer_secret", "Consumer Secret", "Consumer Secret");
    m_secret->setEchoMode(QLineEdit::Password);
    m_reveal = new QPushButton("👁", box);
    m_reveal->setObjectName("ecommerce_reveal_secret");
    m_reveal->setCheckable(true);
    set_variant(m_reveal, "plain");
    // Changes only how the text is displayed; the content stays the same and nothing is saved.
    connect(m_reveal, &QPushButton::toggled, this, [this](bool shown) {
        m_secret->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    form->addWidget(m_reveal, 2, 2);
    layout->addLayout(form);

    struct Edit {
        QLineEdit* field;
        const char* key;
    };
    // textEdited reports the user's typing but not setText, so filling the fields in read_settings
    // does not write the values back. Each keystroke starts a save, and SettingsWriter drops those
    // overtaken by a later one. The key pointers are string literals, so the copies held by the
    // lambdas stay valid.
    for (Edit edit : {Edit{m_url, "ecommerce_url"}, Edit{m_key, "ecommerce_consumer_key"},
                      Edit{m_secret, "ecommerce_consumer_secret"}})
        connect(edit.field, &QLineEdit::textEdited, this, [this, edit](const QString& text) { save_setting(edit.key, utf8(text)); });

    auto* actions = new QHBoxLayout();
    m_auto_sync = new QCheckBox(box);
    m_auto_sync->setObjectName("ecommerce_sync_stock");
    bind_pair(*m_texts, m_auto_sync, "text", "مزامنة المخزون تلقائياً", "Auto stock sync");
    // Unlike textEdited, toggled also fires when code calls setChecked, hence the check of
    // m_filling_settings: without it, merely opening the screen could write the setting.
    connect(m_auto_sync, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling_settings) save_setting("ecommerce_sync_stock", on ? "1" : "0");
    });
    actions->addWidget(m_auto_sync);
    actions->addStretch(1);
    m_test_result = new QLabel(box);
    m_test_result->setObjectName("ecommerce_test_result");
    actions->addWidget(m_test_result);
    auto* test = new QPushButton(box);
    test->setObjectName("ecommerce_test");
    set_variant(test, "primary");
    bind_pair(*m_texts, test, "text", "اختبار الاتصال", "Test connection");
    connect(test, &QPushButton::clicked, this, [this] { test_connection(); });
    actions->addWidget(test);
    layout->addLayout(actions);
    return box;
}

QWidget* EcommerceView::build_products() {
    QFrame* box = card(this, "ecommerce_products");
    auto* layout = new QVBoxLayout(box);
    auto* figures = new QHBoxLayout();
    // The order of these names, of kCaptions and of the indexes in show_figures has to match, or a
    // number would appear under the wrong caption.
    const char* names[] = {"figure_products", "figure_linked", "figure_out_of_stock", "figure_value"};
    for (int i = 0; i < 4; ++i) {
        auto* tile = new QFrame(box);
        set_variant(tile, "tile");
        auto* tile_layout = new QVBoxLayout(tile);
        auto* caption = new QLabel(tile);
        static const char* const kCaptions[4][2] = {{"منتجات المتجر", "Web products"},
                                                    {"مربوطة محلياً", "Linked locally"},
                                                    {"غير متوفر", "Out of stock"},
                                                    {"قيمة المخزون", "Inventory value"}};
        bind_pair(*m_texts, caption, "text", kCaptions[i][0], kCaptions[i][1]);
        m_figures[i] = heading(tile, names[i]);
        tile_layout->addWidget(caption);
        tile_layout->addWidget(m_figures[i]);
        figures->addWidget(tile);
    }
    layout->addLayout(figures);

    auto* toolbar = new QHBoxLayout();
    m_search = new QLineEdit(box);
    m_search->setObjectName("ecommerce_search");
    m_search->setClearButtonEnabled(true);
    bind_pair(*m_texts, m_search, "placeholderText", "ابحث في منتجات المتجر...", "Search store products...");
    // A pause in typing starts the search, so the last keystroke is never lost.
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_search_quiet.start(); });
    toolbar->addWidget(m_search, 1);
    auto add_button = [&](const char* name, std::string arabic, std::string english, const char* variant) {
        auto* button = new QPushButton(box);
        button->setObjectName(name);
        set_variant(button, variant);
        bind_pair(*m_texts, button, "text", std::move(arabic), std::move(english));
        toolbar->addWidget(button);
        return button;
    };
    connect(add_button("ecommerce_refresh", "تحديث", "Refresh", "plain"), &QPushButton::clicked, this, [this] { load_products(); });
    // Import and export are kept in members because track_progress disables both during a long
    // run. Refresh stays usable meanwhile, and load_products itself turns away a second load.
    m_import = add_button("ecommerce_import", "استيراد منتجات", "Import products", "primary");
    connect(m_import, &QPushButton::clicked, this, [this] { import_products(); });
    m_export = add_button("ecommerce_export", "تصدير المخزون", "Export stock", "primary");
    connect(m_export, &QPushButton::clicked, this, [this] { export_stock(); });
    layout->addLayout(toolbar);

    m_progress = new QProgressBar(box);
    m_progress->setObjectName("ecommerce_progress");
    m_progress->setVisible(false);
    layout->addWidget(m_progress);
    m_result = new QLabel(box);
    m_result->setObjectName("ecommerce_result");
    m_result->setWordWrap(true);
    layout->addWidget(m_result);
    m_empty = new QLabel(box);
    m_empty->setObjectName("ecommerce_empty");
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty);
    m_grid_host = new QWidget(box);
    m_grid_host->setObjectName("ecommerce_grid");
    m_grid = new QGridLayout(m_grid_host);
    // Keeps a few cards packed at the top and the leading edge instead of spreading them over the
    // whole area.
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    layout->addWidget(m_grid_host, 1);
    return box;
}

QWidget* EcommerceView::build_orders() {
    QFrame* box = card(this, "ecommerce_orders_card");
    auto* layout = new QVBoxLayout(box);
    auto* header = new QHBoxLayout();
    auto* title = heading(box, "ecommerce_orders_title");
    bind_pair(*m_texts, title, "text", "طلبات المتجر (Processing)", "Store orders (Processing)");
    header->addWidget(title, 1);
    auto* refresh = new QPushButton(box);
    refresh->setObjectName("ecommerce_orders_refresh");
    set_variant(refresh, "plain");
    bind_pair(*m_texts, refresh, "text", "تحديث", "Refresh");
    connect(refresh, &QPushButton::clicked, this, [this] { load_orders(); });
    header->addWidget(refresh);
    layout->addLayout(header);
    auto* list = new QWidget(box);
    list->setObjectName("ecommerce_orders");
    m_orders = new QVBoxLayout(list);
    m_orders->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    return box;
}

// Store pointer and actor are copied on the UI thread so that the worker need not read the window
// context. Each key has its own try block: one refused key does not cost the others.
void EcommerceView::read_settings() {
    Store* store = m_context.db;
    Actor actor = m_context.actor();
    run_in_background(this, [this, store, actor]() -> std::function<void()> {
        // A key the user may not read (the secret, for a role that does not manage users) stays empty.
        Json values = Json::object();
        for (const char* key : kSettingKeys) {
            try {
                // The comparison goes through std::string because comparing two const char* would
                // compare addresses, not text.
                values[key] = store->call(actor, "get_setting", Json::array({key, key == std::string("ecommerce_sync_stock") ? "1" : ""}), Json::object());
            } catch (const std::exception&) {
                // Null marks a key that could not be read, which is different from an empty value;
                // the secret field below depends on that.
                values[key] = nullptr;
            }
        }
        return [this, values] {
            // Set only around the filling. setChecked emits toggled before it returns, so the flag
            // is still up when the handler looks at it.
            m_filling_settings = true;
            auto text = [&](const char* key) { return values[key].is_string() ? qs(values[key].get<std::string>()) : QString(); };
            m_url->setText(text("ecommerce_url"));
            m_key->setText(text("ecommerce_consumer_key"));
            m_secret->setText(text("ecommerce_consumer_secret"));
            // Locked when the secret could not be read, so that the user does not type over a
            // value that the blank field fails to show.
            m_secret->setEnabled(!values["ecommerce_consumer_secret"].is_null());
            // Anything except "0" counts as on. A key that could not be read gives an empty text
            // and therefore also ticks the box.
            m_auto_sync->setChecked(text("ecommerce_sync_stock") != "0");
            m_filling_settings = false;
        };
    });
}

// Only failures are reported, since a message after every keystroke would be noise. A save
// overtaken by a later edit does not call back at all.
void EcommerceView::save_setting(const char* key, const std::string& value) {
    m_writer->save(this, key, value, [this](const std::string& failure) {
        if (!failure.empty()) show_snack(this, qs(failure), SnackKind::Failure);
    });
}

// The style is picked by the numeric value of the kind, so the order of the array must follow the
// enumerators of SnackKind; adding or moving one there means changing the array too. With snack
// set, the same text also pops up as a message.
void EcommerceView::say(QLabel* line, const QString& text, SnackKind kind, bool snack) {
    static const char* variants[] = {"success_text", "error", "warning_text", "info_text"};
    line->setText(text);
    set_variant(line, variants[static_cast<int>(kind)]);
    if (snack) show_snack(this, text, kind);
}

void EcommerceView::test_connection() {
    say(m_test_result, pair_text("جاري الاختبار...", "Testing..."), SnackKind::Info, false);
    std::shared_ptr<net::EcommerceEngine> web = engine();
    run_in_background(this, [this, web]() -> std::function<void()> {
        net::WebAnswer answer = web->test_connection();
        // The language is looked up when the answer is shown, so a switch made during the test is
        // respected.
        return [this, answer] {
            say(m_test_result, qs(answer.text(i18n::is_english() ? "en" : "ar")),
                answer.success ? SnackKind::Success : SnackKind::Failure, false);
        };
    });
}

// Entry point for the refresh timer, the search pause, the buttons and the show events. At most
// one load runs at a time. A call during a load either does nothing or, if the search text
// differs, sets m_reload_wanted. For example, "tea" typed while "te" is loading is noted; the rows
// for "te" appear first, and then one more load fetches "tea".
void EcommerceView::load_products() {
    // This call takes the current search text, so a pending search pause would only repeat it.
    m_search_quiet.stop();
    std::string search = utf8(m_search->text());
    if (m_loading) {
        // A load already running is not repeated; a changed search is loaded once more when it ends.
        if (search != m_loading_search) m_reload_wanted = true;
        return;
    }
    m_loading = true;
    m_loading_search = search;
    // The finished load arms the timer again; a reload planned earlier would otherwise come on top
    // of this one.
    m_refresh.stop();
    std::shared_ptr<net::EcommerceEngine> web = engine();
    Store* store = m_context.db;
    Actor actor = m_context.actor();
    int64_t branch = branch_id();
    run_in_background(this, [this, web, store, actor, search, branch]() -> std::function<void()> {
        net::EcommerceEngine::Listing listing = web->fetch_all_web_products(search);
        Json matches = Json::array();
        // An incomplete listing is still shown with what it has; the flag only lengthens the wait
        // before the next try.
        bool failed = !listing.complete;
        try {
            if (!listing.products.empty())
                matches = store->call(actor, "match_web_products", Json::array({match_keys(listing.products), branch}), Json::object());
        } catch (const std::exception&) {
            // The matches stay an empty array, so the web products still appear, only without
            // their local link.
            failed = true;
        }
        // Pairs by position, so products and matches have to keep the order that match_keys gave
        // them. Done here on the worker to leave the UI thread only the drawing.
        std::vector<WebProductRow> rows = pair_web_products(listing.products, matches);
        return [this, rows = std::move(rows), failed] {
            // Cleared before the repeat below, because load_products would otherwise take this
            // ended load for a running one and return.
            m_loading = false;
            m_rows = rows;
            show_figures();
            show_rows();
            if (m_reload_wanted) {
                m_reload_wanted = false;
                load_products();
                return;
            }
            // Waits 20000 ms after a good load and 20000 + 30000 = 50000 ms after a failed one. A
            // hidden screen arms nothing; showEvent loads afresh when it comes back.
            if (isVisible()) m_refresh.start(failed ? kRefreshMs + kErrorPauseMs : kRefreshMs);
        };
    });
}

// Gives the full interval the timer was started with, not the time left, so a test can tell a
// normal wait (20000) from the one after a failure (50000).
int EcommerceView::next_refresh_ms() const { return m_refresh.isActive() ? m_refresh.interval() : -1; }

void EcommerceView::show_figures() {
    WebProductFigures figures = figures_of(m_rows);
    m_figures[0]->setText(QString::number(figures.products));
    m_figures[1]->setText(QString::number(figures.linked));
    m_figures[2]->setText(QString::number(figures.out_of_stock));
    m_figures[3]->setText(qs(devices::format_currency(figures.inventory_value)));
}

// Rebuilds the whole grid from m_rows. The old cards are deleted at once, so do not call this
// directly from a card's click: the button would be destroyed while its signal is still being
// sent.
void EcommerceView::show_rows() {
    // takeAt only takes the item out of the layout; the card still belongs to the grid's host
    // widget and would stay on screen unless deleted too.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_empty->setText(pair_text("لا توجد منتجات متجر متاحة حالياً", "No web products available"));
    m_empty->setVisible(m_rows.empty());
    // Before the first layout the host may have no width, so the screen's own width stands in. 900
    // / 272 gives 3 columns, which puts the card with index 4 in row 1, column 1; a width under
    // 272 gives 0, raised to 1 so the division below works.
    m_columns = std::max(1, (m_grid_host->width() > 0 ? m_grid_host->width() : width()) / kCardCell);
    int index = 0;
    for (const WebProductRow& row : m_rows) {
        auto* product = new WebProductCard(row, [this](const WebProductRow& chosen) { sync_item(chosen); }, m_grid_host);
        m_grid->addWidget(product, index / m_columns, index % m_columns);
        ++index;
    }
}

// Cards are rebuilt only when the number of columns changes: going from 820 to 900 keeps 3 columns
// and costs nothing, while 1100 makes 4.
void EcommerceView::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    int columns = std::max(1, m_grid_host->width() / kCardCell);
    if (columns != m_columns && !m_rows.empty()) show_rows();
}

// The row is the card's copy from the last load, so the quantity sent is the one the user sees on
// the card. The check for a local id has to come first, as the id is dereferenced below.
void EcommerceView::sync_item(const WebProductRow& row) {
    if (!row.local_id) {
        show_snack(this, pair_text("لا يوجد ربط محلي لهذا المنتج", "No local linked product for this item"), SnackKind::Warning);
        return;
    }
    engine()->sync_stock_to_web(m_context.actor(), *row.local_id, row.local_stock);
    show_snack(this, pair_text("تم إرسال المخزون للموقع", "Stock pushed to website"), SnackKind::Success);
}

// Must be called in pairs, on then off. The counters are reset before polling starts, so the bar
// does not show figures from the previous run.
void EcommerceView::track_progress(bool on) {
    m_long_running = on;
    m_import->setEnabled(!on);
    m_export->setEnabled(!on);
    m_progress->setVisible(on);
    if (on) {
        m_done->store(0);
        m_total->store(0);
        m_progress->setRange(0, 0);  // busy until the first figure arrives
        m_progress_poll.start();
    } else {
        m_progress_poll.stop();
    }
}

// Shared frame for import and export: it refuses a second run while one is going, runs `work` on a
// worker, then shows the answer and reloads the products. Both share one flag, one bar and one
// result line, so they exclude each other.
void EcommerceView::run_long(const QString& running,
                             std::function<net::WebAnswer(net::EcommerceEngine&, const std::function<void(int, int)>&)> work) {
    if (m_long_running) return;
    track_progress(true);
    say(m_result, running, SnackKind::Info, false);
    std::shared_ptr<net::EcommerceEngine> web = engine();
    // The worker gets its own shared pointers to the counters, so its progress callback can store
    // figures without going through the view.
    auto done = m_done;
    auto total = m_total;
    run_in_background(this, [this, web, work, done, total]() -> std::function<void()> {
        net::WebAnswer answer = work(*web, [done, total](int now, int of) {
            // The total goes first, so a poll that falls between the two stores finds a maximum in
            // place before the new count.
            total->store(of);
            done->store(now);
        });
        return [this, answer] {
            track_progress(false);
            show_answer(answer);
            load_products();
        };
    });
}

void EcommerceView::show_answer(const net::WebAnswer& answer) {
    say(m_result, qs(answer.text(i18n::is_english() ? "en" : "ar")), answer.success ? SnackKind::Success : SnackKind::Failure, true);
}

void EcommerceView::import_products() {
    Actor actor = m_context.actor();
    int64_t branch = branch_id();
    run_long(pair_text("جاري الاستيراد...", "Importing..."),
             [actor, branch](net::EcommerceEngine& web, const std::function<void(int, int)>& progress) {
                 return web.import_products(actor, branch, progress);
             });
}

// Leaves the progress callback unused, so the total stays 0 and the bar shows only its busy state
// until the export ends.
void EcommerceView::export_stock() {
    Actor actor = m_context.actor();
    run_long(pair_text("جاري تصدير المخزون...", "Exporting stock..."),
             [actor](net::EcommerceEngine& web, const std::function<void(int, int)>&) { return web.export_all_stock(actor); });
}

void EcommerceView::load_orders() {
    std::shared_ptr<net::EcommerceEngine> web = engine();
    run_in_background(this, [this, web]() -> std::function<void()> {
        Json orders = web->fetch_web_orders();
        return [this, orders] {
            // Kept so that a language change can redraw the orders without asking the store again.
            m_last_orders = orders;
            show_orders(orders);
        };
    });
}

// Replaces the whole list. Its buttons are deleted at once, so this must not be called directly
// from the click of one of them.
void EcommerceView::show_orders(const Json& orders) {
    while (QLayoutItem* item = m_orders->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* list = m_orders->parentWidget();
    if (orders.empty()) {
        auto* none = new QLabel(pair_text("لا توجد طلبات جديدة حالياً", "No new orders"), list);
        none->setObjectName("ecommerce_no_orders");
        m_orders->addWidget(none);
        return;
    }
    int shown = 0;
    for (const Json& order : orders) {
        // Counts before building: the 20th order still gets a row and the 21st ends the loop.
        // m_last_orders keeps the full list.
        if (++shown > 20) break;
        auto* row = new QFrame(list);
        row->setObjectName("ecommerce_order");
        set_variant(row, "tile");
        auto* line = new QHBoxLayout(row);
        auto* number = new QLabel("#" + qs(text_of(order, "id")), row);
        QFont bold = number->font();
        bold.setBold(true);
        number->setFont(bold);
        line->addWidget(number);
        // Sixteen characters hold YYYY-MM-DDTHH:MM, which drops the seconds. A shorter or empty
        // text passes unchanged, since position 0 is valid in any string.
        line->addWidget(new QLabel(qs(text_of(order, "date_created").substr(0, 16)), row), 1);
        line->addWidget(new QLabel(qs(text_of(order, "total") + " " + text_of(order, "currency")), row));
        auto* deliver = new QPushButton(pair_text("إنشاء طلب توصيل", "Create delivery order"), row);
        deliver->setObjectName("ecommerce_order_delivery");
        set_variant(deliver, "plain");
        // The button holds its own copy of the order, because the list it came from is replaced on
        // the next load.
        connect(deliver, &QPushButton::clicked, this, [this, order] { make_delivery_order(order); });
        line->addWidget(deliver);
        m_orders->addWidget(row);
    }
}

// Ends in one of three messages: the error text if the store call threw, success if the result
// says "created", or a warning that the order was imported before.
void EcommerceView::make_delivery_order(const Json& order) {
    Store* store = m_context.db;
    Actor actor = m_context.actor();
    Json kwargs = {{"order", order}, {"branch_id", branch_id()}};
    std::string number = text_of(order, "id");
    run_in_background(this, [this, store, actor, kwargs, number]() -> std::function<void()> {
        Json result;
        std::string failure;
        try {
            result = store->call(actor, "import_web_order", Json::array(), kwargs);
        } catch (const std::exception& error) {
            // Kept as text because the message has to be shown on the UI thread, in the function
            // returned below.
            failure = error.what();
        }
        return [this, result, failure, number] {
            if (!failure.empty()) {
                show_snack(this, qs(failure), SnackKind::Failure);
            } else if (result.value("created", false)) {
                show_snack(this, pair_text("تم إنشاء طلب توصيل من طلب المتجر #", "Delivery order created from web order #") + qs(number),
                           SnackKind::Success);
            } else {
                show_snack(this, pair_text("طلب المتجر مستورد مسبقاً #", "Web order already imported #") + qs(number), SnackKind::Warning);
            }
        };
    });
}

void EcommerceView::on_reopen() {
    load_products();
    load_orders();
}

// May come together with on_reopen; the second product load then finds m_loading set and is
// dropped.
void EcommerceView::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    load_products();
    load_orders();
}

// A load still running finishes and updates the rows, but does not arm the timer again, because it
// checks isVisible first.
void EcommerceView::hideEvent(QHideEvent* event) {
    Screen::hideEvent(event);
    m_refresh.stop();
}

}  // namespace orvessa::ui
