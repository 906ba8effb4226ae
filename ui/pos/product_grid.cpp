// The product grid: the cache loads (fast first, full on a worker), chips, cards, search and its throttle.
#include "ui/pos/product_grid.hpp"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "store/catalog/catalog_support.hpp"
#include "store/core/log.hpp"
#include "store/core/store.hpp"
#include "store/pricing/pos_promotion_book.hpp"
#include "ui/pos/cart_panel.hpp"
#include "ui/pos/cart_view.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/pos/product_card.hpp"
#include "ui/pos/scan_input.hpp"
#include "ui/common/background.hpp"
#include "ui/common/shown_text.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui::pos {

namespace {

// Must equal the fixed width ProductCard gives itself, because layout_cards divides the available
// width by it.
constexpr int kCardWidth = 135;
constexpr int kCardSpacing = 8;
constexpr qint64 kSearchRenderGapMs = 120;

QPushButton* search_button(const QString& text, const QString& tip, QWidget* parent, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setFixedSize(36, 34);
    // Clicking a button leaves the keyboard focus where it was, so typing can go on.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// Needs the till's settings to be ready. It builds the widgets and starts the periodic refresh,
// but loads no products itself; the chips and cards appear once load_products has run.
ProductGrid::ProductGrid(PosScreen& till, QWidget* parent) : QWidget(parent), m_till(till) {
    m_search_render_timer.setSingleShot(true);
    connect(&m_search_render_timer, &QTimer::timeout, this, [this] {
        // Reads the field when the gap ends rather than when the timer was started, so the newest
        // text is searched.
        if (!m_till.scan_input().scanning()) render_search(utf8(m_search->text()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    build_search_row(column);
    build_chip_row(column);
    build_card_grid(column);
    m_background_refresh.setInterval(m_till.settings().bg_sync_seconds * 1000);
    // The periodic refresh passes false, so it shows no message, and it brings its own row limit.
    connect(&m_background_refresh, &QTimer::timeout, this,
            [this] { load_products(false, m_till.settings().bg_cache_limit); });
    m_background_refresh.start();
}

void ProductGrid::build_search_row(QVBoxLayout* column) {
    auto* search_row = new QHBoxLayout();
    m_search = new QLineEdit(this);
    m_search->setObjectName("pos_search");
    m_search->setPlaceholderText(key_text("search_name_barcode"));
    m_search->setClearButtonEnabled(false);
    // textEdited fires for the user's typing only, not for changes made by code. That is why the
    // clear button below calls show_grid itself after emptying the field.
    connect(m_search, &QLineEdit::textEdited, this, &ProductGrid::on_search_changed);
    search_row->addWidget(m_search, 1);
    auto* clear = search_button("✖", pair_text("مسح البحث", "Clear search"), this, "pos_clear_search");
    connect(clear, &QPushButton::clicked, this, [this] {
        m_search->clear();
        show_grid();
        m_search->setFocus();
    });
    auto* category = search_button("🗂", key_text("choose_category"), this, "pos_choose_category");
    connect(category, &QPushButton::clicked, this, [this] { open_category_chooser(); });
    auto* customer = search_button("👤", key_text("choose_customer"), this, "pos_choose_customer");
    connect(customer, &QPushButton::clicked, this, [this] { m_till.cart_panel().open_customer_chooser(); });
    m_voice = search_button("🎤", pair_text("إضافة للسلة بالصوت", "Add to cart by voice"), this, "pos_voice");
    // The button is created either way and only hidden when voice is off, so m_voice is valid in
    // both cases.
    m_voice->setVisible(m_till.settings().voice_enabled);
    connect(m_voice, &QPushButton::clicked, this, [this] { m_till.scan_input().voice_command(); });
    auto* assistant = search_button("🤖", pair_text("المساعد", "Assistant"), this, "pos_assistant");
    connect(assistant, &QPushButton::clicked, this, [this] {
        // An exception must not leave a Qt slot, so a failure to open becomes a message. The text
        // is stored in the context first and stays there even when no open_assistant is set.
        try {
            WindowContext& context = m_till.context();
            context.gemini_prefill = utf8(pair_text("أضف منتج جديد: الاسم، الباركود، سعر البيع، التكلفة، الكمية.",
                                                    "Add new product: name, barcode, sell price, cost, quantity."));
            if (context.open_assistant) context.open_assistant(context.gemini_prefill);
        } catch (const std::exception& error) {
            show_snack(&m_till, "Gemini open error: " + qs(error.what()), SnackKind::Failure);
        }
    });
    auto* refresh = search_button("⟳", pair_text("تحديث المنتجات", "Refresh products"), this, "pos_refresh");
    connect(refresh, &QPushButton::clicked, this, [this] { load_products(true); });
    for (QPushButton* button : {clear, category, customer, m_voice, assistant, refresh}) search_row->addWidget(button);
    column->addLayout(search_row);
}

void ProductGrid::build_chip_row(QVBoxLayout* column) {
    auto* chips = new QScrollArea(this);
    chips->setObjectName("pos_chips");
    chips->setWidgetResizable(true);
    chips->setFrameShape(QFrame::NoFrame);
    chips->setFixedHeight(44);
    chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chip_row = new QWidget(chips);
    m_chip_layout = new QHBoxLayout(m_chip_row);
    m_chip_layout->setContentsMargins(0, 2, 0, 2);
    m_chip_layout->setSpacing(6);
    // The stretch stays last and takes the spare width; build_chips inserts its chips in front of
    // it.
    m_chip_layout->addStretch();
    chips->setWidget(m_chip_row);
    column->addWidget(chips);
}

void ProductGrid::build_card_grid(QVBoxLayout* column) {
    auto* grid_scroll = new QScrollArea(this);
    grid_scroll->setObjectName("pos_grid");
    grid_scroll->setWidgetResizable(true);
    grid_scroll->setFrameShape(QFrame::NoFrame);
    m_grid_host = new QWidget(grid_scroll);
    m_grid = new QGridLayout(m_grid_host);
    m_grid->setSpacing(kCardSpacing);
    // Keeps a few cards packed in the top leading corner instead of spread over the free space.
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    grid_scroll->setWidget(m_grid_host);
    column->addWidget(grid_scroll, 1);
}

// Loads products in one or two steps. The first load fetches a handful, shows them, then fetches
// the full list; a reload fetches the full list at once. What the workers need is copied
// beforehand, and the grid's members change only in the functions they return. m_loading stays set
// until the last step ends, so a refresh that falls due meanwhile is ignored.
void ProductGrid::load_products(bool announce, int limit) {
    if (m_loading) return;
    m_loading = true;
    Store* store = m_till.context().db;
    Actor actor = m_till.context().actor();
    const PosSettings& settings = m_till.settings();
    PosProductQuery fast;
    fast.limit = settings.fast_start_limit;
    fast.branch_id = m_till.branch_id();
    PosProductQuery full = fast;
    // A limit of 0 or less means the cache limit from the settings.
    full.limit = limit > 0 ? limit : settings.cache_limit;
    bool first = !m_cache;
    run_in_background(this, [this, store, actor, fast, full, announce, first]() -> std::function<void()> {
        Json categories;
        std::shared_ptr<const ProductCache> cache;
        try {
            categories = store->call(actor, "get_all_categories", Json::array(), Json::object());
            // A reload keeps the grid it has and takes the full list at once; the first load shows a few first.
            cache = std::make_shared<const ProductCache>(pos_products_light(*store, actor, first ? fast : full));
        } catch (const std::exception& error) {
            log::debug("BG_LOAD_ERR", error.what());
            // The flag has to be released on failure too, or every later load would return at
            // once. The present cache and grid stay as they are.
            return [this] { m_loading = false; };
        }
        return [this, store, actor, categories, cache, full, fast, announce, first] {
            // An answer that is not an array leaves the old categories and chips in place.
            if (categories.is_array()) {
                m_categories = categories;
                build_chips(categories);
            }
            publish_cache(cache);
            // Passing the current search text on keeps a running search alive through a reload.
            show_grid(m_search_text);
            if (announce) show_snack(&m_till, key_text("updated_products_list"), SnackKind::Success);
            // The load is complete after a reload, or when the full limit asks for no more rows
            // than the fast one. With limits of 24 and 20000, a first load goes on to the second
            // step.
            if (!first || full.limit <= fast.limit) {
                m_loading = false;
                m_till.refresh_promotions(true);
                return;
            }
            run_in_background(this, [this, store, actor, full]() -> std::function<void()> {
                std::shared_ptr<const ProductCache> whole;
                try {
                    whole = std::make_shared<const ProductCache>(pos_products_light(*store, actor, full));
                } catch (const std::exception& error) {
                    // whole stays null here, which tells the returned function to keep the small
                    // cache already shown.
                    log::debug("WARMUP_CACHE_ERR", error.what());
                }
                return [this, whole] {
                    if (whole) {
                        publish_cache(whole);
                        show_grid(m_search_text);  // the shown cards now point into the full cache
                    }
                    // Runs whether or not the full list arrived, so a failed second step still
                    // ends the load.
                    m_loading = false;
                    m_till.refresh_promotions(true);
                };
            });
        };
    });
}

// Swaps the cache and drops what depended on the old one. The pointers go first, because the
// assignment may free the products they point to. The remembered searches go as well, since their
// key does not tell one cache from another. The caller must then call show_grid to fill the cards
// again.
void ProductGrid::publish_cache(std::shared_ptr<const ProductCache> cache) {
    m_grid_products.clear();  // pointers into the old cache
    m_cache = std::move(cache);
    m_indexed_search.clear();
}

void ProductGrid::build_chips(const Json& categories) {
    // deleteLater keeps the old chips until control returns to the event loop, so rebuilding is
    // possible while one of them is still handling a click. The new chips are inserted from
    // position 0, ahead of any that remain.
    for (QPushButton* chip : m_chips) chip->deleteLater();
    m_chips.clear();
    auto add_chip = [this](const QString& text, CategorySelection selection) {
        auto* chip = new QPushButton(text, m_chip_row);
        chip->setObjectName("pos_chip");
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setProperty("category_key", QString::fromStdString(selection.key()));
        connect(chip, &QPushButton::clicked, this, [this, selection] { select_category(selection); });
        // The number of chips so far is the next free position, which keeps them in order and
        // before the stretch.
        m_chip_layout->insertWidget(static_cast<int>(m_chips.size()), chip);
        m_chips.push_back(chip);
    };
    add_chip(key_text("all_label"), {});
    add_chip("📌 " + key_text("pinned_label"), {CategorySelection::Pinned, 0});
    int limit = m_till.settings().category_chip_limit;
    int shown = 0;
    for (const Json& category : categories) {
        // With a limit of 24 and 30 categories, this gives 24 category chips besides "all" and
        // "pinned", and the "more" chip follows.
        if (shown++ >= limit) break;
        add_chip(name_text(commerce::as_text(category.value("name", Json("")))),
                 {CategorySelection::Category, static_cast<int64_t>(commerce::row_number(category, "id"))});
    }
    if (static_cast<int>(categories.size()) > limit) {
        auto* more = new QPushButton("⋯ " + key_text("more_label"), m_chip_row);
        more->setObjectName("pos_chip_more");
        more->setFocusPolicy(Qt::NoFocus);
        connect(more, &QPushButton::clicked, this, [this] { open_category_chooser(); });
        m_chip_layout->insertWidget(static_cast<int>(m_chips.size()), more);
        m_chips.push_back(more);
    }
    // New chips carry no selection, so it is applied again here. The object name is checked
    // because the "more" chip has no category_key: its empty text would equal the key of "all" and
    // mark it as selected.
    for (QPushButton* chip : m_chips)
        set_variant(chip, chip->property("category_key").toString() == QString::fromStdString(m_category.key()) &&
                                  chip->objectName() == "pos_chip"
                              ? "pos_chip_selected"
                              : "pos_chip");
}

void ProductGrid::select_category(const CategorySelection& selection) {
    // Choosing the selected category again changes nothing, so it does not end a running search.
    if (selection.kind == m_category.kind && selection.category_id == m_category.category_id) return;
    m_category = selection;
    for (QPushButton* chip : m_chips)
        set_variant(chip, chip->objectName() == "pos_chip" &&
                                  chip->property("category_key").toString() == QString::fromStdString(selection.key())
                              ? "pos_chip_selected"
                              : "pos_chip");
    m_search_text.clear();
    show_grid();
}

// Counts through the full category list, including those without a chip. An index past the end is
// ignored.
void ProductGrid::select_listed_category(size_t index) {
    if (index < m_categories.size())
        select_category(
            {CategorySelection::Category, static_cast<int64_t>(commerce::row_number(m_categories[index], "id"))});
}

// Picks the products to show: category filter, then search, then the card limit, and layout_cards
// draws them. An error is logged and goes no further, so a failed redraw does not reach the
// caller.
void ProductGrid::show_grid(const std::string& search) {
    try {
        if (m_till.promotions_loaded()) m_till.refresh_promotions(false);
        // Stored before the cache check, so a search made before the first load is applied when
        // that load calls show_grid.
        m_search_text = search;
        if (!m_cache) return;
        ProductList list = filter_by_category(*m_cache, m_category);
        std::string text = trim_text(search);
        if (!text.empty()) {
            // The index serves only caches above 20000 products; smaller ones are scanned. size()
            // counts UTF-8 bytes, so one Arabic letter already counts as 2.
            if (m_cache->size() > 20000 && text.size() >= 2) {
                list = m_indexed_search.search(*m_cache, list, text, m_category.key());
                if (list.empty()) ask_store_for(text, 60);
            } else {
                bool exact = false;
                list = plain_search(*m_cache, list, text, &exact);
                // Asks the store when nothing matches, or when at least 3 bytes were typed and no
                // name or barcode equals them. Partial matches are shown at once and may be
                // replaced by the answer. A single byte is not sent.
                if (((!exact && text.size() >= 3) || list.empty()) && text.size() >= 2) ask_store_for(text, 20);
            }
        }
        const PosSettings& settings = m_till.settings();
        int limit = settings.grid_render_limit;
        // The first unfiltered render is kept smaller so that something appears sooner: a limit of
        // 18 becomes 12 in high-scale mode. Later renders use the full limit.
        if (m_first_render && text.empty() && m_category.kind == CategorySelection::All)
            limit = std::min(limit, settings.high_scale ? 12 : 18);
        m_first_render = false;
        if (static_cast<int>(list.size()) > limit) list.resize(static_cast<size_t>(limit));
        m_grid_products = list;
        layout_cards();
    } catch (const std::exception& error) {
        log::debug("DISPLAY_ERR", error.what());
    }
}

// The store is asked on a worker; its answer replaces the grid only while the same text is still searched.
void ProductGrid::ask_store_for(const std::string& text, int limit) {
    // Copied here so that the worker does not have to read the till's state while the screen is in
    // use.
    Store* store = m_till.context().db;
    Actor actor = m_till.context().actor();
    PosProductQuery query;
    query.search_text = text;
    query.limit = limit;
    query.branch_id = m_till.branch_id();
    run_in_background(this, [this, store, actor, query, text]() -> std::function<void()> {
        auto rows = std::make_shared<std::vector<PosProduct>>(pos_products_light(*store, actor, query));
        return [this, rows, text] {
            // By now the user may have typed on or picked a category, and a late answer must not
            // overwrite that grid. An empty answer leaves the shown products alone.
            if (rows->empty() || trim_text(m_search_text) != text) return;
            // The answer lives in a cache of its own so that the grid's pointers stay valid.
            auto answer = std::make_shared<const ProductCache>(std::move(*rows));
            // This member keeps the answer alive while the grid points into it. Assigning it may
            // free the previous answer, so the old pointers are cleared before anything reads
            // them.
            m_store_answer = answer;
            m_grid_products.clear();
            int limit = m_till.settings().grid_render_limit;
            for (const PosProduct& product : answer->products())
                if (static_cast<int>(m_grid_products.size()) < limit) m_grid_products.push_back(&product);
            layout_cards();
        };
    });
}

void ProductGrid::on_search_changed(const QString& text) {
    // Keystrokes that arrive during a scan are not treated as a typed search.
    if (m_till.scan_input().scanning()) return;
    render_search(utf8(text));
}

void ProductGrid::render_search(const std::string& text) {
    std::string value = trim_text(text);
    // A single character is not searched, but empty text goes on, because it brings the unfiltered
    // grid back. The length is taken from a QString, so one Arabic letter counts as 1 here.
    if (!value.empty() && QString::fromStdString(value).size() < 2) return;
    if (m_last_search_render.isValid() && m_last_search_render.elapsed() < kSearchRenderGapMs) {
        // At most one render per gap, and the last text typed always gets its render when the gap ends.
        m_search_render_timer.start(static_cast<int>(kSearchRenderGapMs - m_last_search_render.elapsed()));
        return;
    }
    // This render already covers the newest text, so a waiting timer would only repeat it.
    m_search_render_timer.stop();
    m_last_search_render.start();
    show_grid(value);
}

std::vector<int64_t> ProductGrid::shown_product_ids() const {
    std::vector<int64_t> ids;
    for (const ProductCard* card : m_cards)
        if (card->isVisibleTo(m_grid_host)) ids.push_back(card->product_id());
    return ids;
}

// Draws m_grid_products with a pool of cards that grows as needed and is reused. The pointers must
// be valid, so any change of cache has to refill or clear the list first.
void ProductGrid::layout_cards() {
    int width = m_grid_host ? m_grid_host->width() : 0;
    // The last card needs no gap after it, so one gap is added to the width: 570 pixels give 578 /
    // 143 = 4 columns. A width of 0 still gives 1.
    int columns = std::max(1, (width + kCardSpacing) / (kCardWidth + kCardSpacing));
    while (m_cards.size() < m_grid_products.size()) {
        auto* card = new ProductCard(m_grid_host);
        // Connected once, when the card is created. The id comes with the signal, so the
        // connection stays right when the card later shows another product.
        connect(card, &ProductCard::chosen, this, [this](int64_t id) {
            AddRequest request;
            request.product = id;
            m_till.add_to_cart(request);
        });
        m_cards.push_back(card);
    }
    if (columns != m_columns) {
        // Another column count moves most cards, so all leave the layout and the loop below places
        // the needed ones afresh. removeWidget neither deletes nor hides them.
        for (ProductCard* card : m_cards) m_grid->removeWidget(card);
        m_columns = columns;
    }
    const PosPromotionBook& promotions = m_till.promotions();
    double rate = m_till.exchange_rate();
    QString symbol = qs(m_till.currency_symbol());
    std::string customer_type = m_till.cart().customer_type();
    bool arabic = m_till.context().language == "ar";
    for (size_t i = 0; i < m_cards.size(); ++i) {
        ProductCard* card = m_cards[i];
        if (i >= m_grid_products.size()) {
            // Spare cards are kept for a longer list later.
            card->hide();
            continue;
        }
        const PosProduct& product = *m_grid_products[i];
        double price = product.sell_price;
        // A special price counts only when it is above 0; otherwise the customer gets the normal
        // selling price.
        if (customer_type == "wholesale" && product.wholesale_price > 0) price = product.wholesale_price;
        if (customer_type == "distributor" && product.distributor_price > 0) price = product.distributor_price;
        // Converted before the promotion is chosen, so that the discount is worked out on the
        // shown currency: 100 at a rate of 4 becomes 25.
        if (rate > 0 && rate != 1) price /= rate;
        CardFace face;
        face.name = qs(product.name);
        PosPromotionChoice choice = promotions.choose(product.id, price, rate);
        // With an open price there is no amount to discount yet, so any promotion for the product
        // sets the badge and its name, without an old price.
        if (product.has_open_price) {
            const PosPromotion* any = promotions.first_for(product.id);
            face.discounted = any != nullptr;
            face.price = key_text("open_price");
            face.promotion = any && !any->name.empty() ? qs(any->name) : qs("سيطبق الخصم بعد إدخال السعر");
        } else {
            // Both parts are needed: a promotion that takes nothing off shows no badge, and
            // choice.promotion is read below only when it is not null.
            face.discounted = choice.promotion && choice.discount > 0;
            face.price = money_text(face.discounted ? choice.final_price : price, symbol);
            if (face.discounted) {
                face.old_price = money_text(price, symbol);
                face.promotion = qs(choice.promotion->name);
            }
        }
        // A product without a stock figure for the branch is shown as 0.
        double stock = product.branch_stock_qty.value_or(0);
        face.stock_sign = stock < 0 ? -1 : stock > 0 ? 1 : 0;
        face.stock = arabic ? "مخزون الفرع: " + QString::number(stock, 'g', 10)
                            : key_text("stock") + ": " + QString::number(stock, 'f', 2);
        card->show_product(product.id, face);
        // With 4 columns, card 5 goes to row 1, column 1, counting from 0.
        int row = static_cast<int>(i) / m_columns, column = static_cast<int>(i) % m_columns;
        // True for a new card and for those taken out above. The others are moved only when their
        // cell differs, which spares the layout needless work.
        if (m_grid->indexOf(card) < 0) {
            m_grid->addWidget(card, row, column);
        } else {
            int r = 0, c = 0, rs = 0, cs = 0;
            m_grid->getItemPosition(m_grid->indexOf(card), &r, &c, &rs, &cs);
            if (r != row || c != column) {
                m_grid->removeWidget(card);
                m_grid->addWidget(card, row, column);
            }
        }
        card->show();
    }
}

// Offers the full category list with a filter. open returns at once instead of waiting for a
// choice, so the lambdas capture by value, and the dialog deletes itself when closed.
void ProductGrid::open_category_chooser() {
    auto* dialog = new QDialog(&m_till);
    dialog->setObjectName("pos_category_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(key_text("choose_category"));
    dialog->setFixedWidth(430);
    auto* column = new QVBoxLayout(dialog);
    auto* query = new QLineEdit(dialog);
    query->setPlaceholderText(key_text("search_category"));
    auto* list = new QListWidget(dialog);
    column->addWidget(query);
    column->addWidget(list, 1);
    auto fill = [this, list](const QString& text) {
        list->clear();
        auto add = [list](const QString& label, const CategorySelection& selection) {
            auto* item = new QListWidgetItem(label, list);
            // The selection travels with the item, because filtering shifts the rows and a row
            // number would not identify a category.
            item->setData(Qt::UserRole, static_cast<int>(selection.kind));
            item->setData(Qt::UserRole + 1, QVariant::fromValue<qlonglong>(selection.category_id));
        };
        // These two are added before the filter applies, so they stay available whatever is typed.
        add(key_text("all_label"), {});
        add("📌 " + key_text("pinned_label"), {CategorySelection::Pinned, 0});
        for (const Json& category : m_categories) {
            QString name = name_text(commerce::as_text(category.value("name", Json(""))));
            if (!text.isEmpty() && !name.toLower().contains(text.toLower())) continue;
            add(name, {CategorySelection::Category, static_cast<int64_t>(commerce::row_number(category, "id"))});
        }
    };
    fill("");
    connect(query, &QLineEdit::textChanged, dialog, fill);
    connect(list, &QListWidget::itemClicked, dialog, [this, dialog](QListWidgetItem* item) {
        // Copied out of the item before the dialog closes, so nothing is read from the list
        // afterwards.
        CategorySelection selection{static_cast<CategorySelection::Kind>(item->data(Qt::UserRole).toInt()),
                                    item->data(Qt::UserRole + 1).toLongLong()};
        dialog->accept();
        select_category(selection);
    });
    dialog->open();
}

}  // namespace orvessa::ui::pos
