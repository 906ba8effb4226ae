/*
 * Runs the purchase screen: products are picked from a paged list or by a typed code, gathered in
 * a cart and sent to the store as a posted purchase. The cart object holds the truth, and the
 * table is rebuilt from it after a change, so code that alters the cart must call refresh_cart,
 * which also updates the total. Store reads and writes finish in callbacks, so results arrive
 * after the method that asked for them has returned. Saving checks the form, packs it into a
 * submission and hands that to submit, which checks the right to buy and records the purchase,
 * then its check if there is one.
 */
#include "ui/purchases/purchases_view.hpp"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/store.hpp"
#include "ui/parties/money_dialog.hpp"
#include "ui/parties/party_form_dialog.hpp"
#include "ui/purchases/fast_purchase_dialog.hpp"
#include "ui/purchases/purchase_values.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {
namespace {

// Serves both as the limit sent to the store and as the test for a full page in load_products, so
// the two must stay equal.
constexpr int kPageSize = 40;
// The order must match the header labels in refresh_cart. The last entry is no column: counting
// from 0, it comes to 9, the number of columns.
enum LineColumn { kName, kUnit, kMinus, kQuantity, kPlus, kPrice, kTotal, kSerials, kRemove, kLineColumns };

// One hook shared by all purchase views. As a function-local static it is built on first use, so
// it can be set before any view exists; until then it is empty.
PurchaseImageImport& image_import() {
    static PurchaseImageImport import;
    return import;
}

// "00123" gives "123"; a code made only of zeros gives an empty string, which callers have to
// handle.
std::string without_leading_zeros(const std::string& code) {
    size_t first = code.find_first_not_of('0');
    return first == std::string::npos ? std::string() : code.substr(first);
}

// Empty text does not count as digits. This check must come before std::stoll, which throws on
// text that does not start as a number.
bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The product a typed code names, read through the store: its barcode as typed, then without leading
// zeros, then its id (digits only), then the first of a search whose name or barcode (leading zeros aside)
// equals the code.
Json find_by_code(Store* store, const Actor& actor, const std::string& code) {
    const std::string stripped = without_leading_zeros(code);
    // For "00123" this asks for "00123", then "123". The exact form goes first, so a barcode
    // stored with its zeros wins over one without. A code of only zeros has an empty second form,
    // which is skipped.
    for (const std::string& barcode : {code, stripped}) {
        if (barcode.empty()) continue;
        Json found = store->call(actor, "get_product_by_barcode", Json::array({barcode}), Json::object());
        if (found.is_object()) return found;
    }
    if (all_digits(code)) {
        // At most 18 digits are converted, which always fits in 64 bits, so a long code cannot
        // make stoll throw. A code of only zeros becomes id 0.
        Json found = store->call(actor, "get_product_by_id", Json::array({std::stoll(stripped.empty() ? "0" : stripped.substr(0, 18))}),
                                 Json::object());
        if (found.is_object()) return found;
    }
    Json rows = store->call(actor, "get_all_products", Json::array(), {{"search_text", code}, {"limit", 20}});
    // Names are compared whole and without regard to case: "tea" finds "Tea" but not "Green tea",
    // even though the search may return both.
    const QString lowered = qs(code).toLower();
    for (const Json& row : rows) {
        std::string barcode = row_text(row, "barcode");
        // A barcode stored with leading zeros matches the code typed without them, and the reverse.
        if (qs(row_text(row, "name")).toLower() == lowered || barcode == code ||
            (!stripped.empty() && without_leading_zeros(barcode) == stripped))
            return row;
    }
    // A null result, not an exception, means no match; add_by_code tests for an object.
    return nullptr;
}

}  // namespace

// Replaces the hook for every view, open ones included, because import_image looks it up at each
// click. An empty function switches the import off again.
void set_purchase_image_import(PurchaseImageImport import) { image_import() = std::move(import); }

// All widgets are built before the loads at the end, since the loads read the search text, type
// and supplier and write to the lists and the load-more button.
PurchasesView::PurchasesView(const ScreenArgs& args)
    : BackofficeScreen(args, "screen_purchases"), m_navigate(args.navigate) {
    add_title("المشتريات", "Purchases");
    body()->addWidget(build_top_bar());
    auto* main = new QHBoxLayout();
    auto* products = new QVBoxLayout();
    m_categories = new QWidget(this);
    m_categories->setObjectName("purchase_categories");
    new QHBoxLayout(m_categories);
    products->addWidget(m_categories);
    m_products = new QListWidget(this);
    m_products->setObjectName("purchase_products");
    m_products->setViewMode(QListView::IconMode);
    m_products->setResizeMode(QListView::Adjust);
    m_products->setMovement(QListView::Static);
    m_products->setGridSize(QSize(170, 70));
    m_products->setWordWrap(true);
    products->addWidget(m_products, 1);
    m_more = new QPushButton(this);
    m_more->setObjectName("purchase_load_more");
    m_more->hide();
    products->addWidget(m_more);
    main->addLayout(products, 3);
    main->addWidget(build_cart(), 2);
    body()->addLayout(main, 1);

    connect(m_products, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Each list item carries its whole product row as JSON text, so a click needs no second
        // read of the product.
        Json product = Json::parse(utf8(item->data(Qt::UserRole).toString()));
        add_product(product);
    });
    connect(m_more, &QPushButton::clicked, this, [this] { load_products(true); });
    // Cart rows and headers are filled with plain strings, so a language change has to rebuild
    // them. The button text is left alone during a load, when it shows the loading message.
    texts().bind_custom(this, [this] {
        if (!m_loading) m_more->setText(pair_text("تحميل المزيد من المنتجات", "Load more products"));
        refresh_cart();
    });
    load_rights({"suppliers_manage"}, [] {});
    run_calls({{"get_all_currencies", Json::array(), {}}}, [this](const Json& results) {
        // Must be set before the combo is filled: adding the first entry changes the current
        // index, and that handler looks up the rate and symbol in this list.
        m_currencies = results[0];
        m_currency->clear();
        for (const Json& currency : m_currencies) {
            std::string code = row_text(currency, "code");
            m_currency->addItem(qs(row_text(currency, "symbol") + " " + row_text(currency, "name") + " (" + code + ")"), qs(code));
        }
        // findData gives -1 when the window's currency is not listed; the first entry is chosen
        // then.
        int found = m_currency->findData(qs(context().currency));
        m_currency->setCurrentIndex(found >= 0 ? found : 0);
    });
    load_suppliers();
    load_categories();
    load_products(false);
}

QWidget* PurchasesView::build_top_bar() {
    auto* bar = new QFrame(this);
    set_variant(bar, "card");
    auto* row = new QHBoxLayout(bar);
    m_supplier = new QComboBox(bar);
    m_supplier->setObjectName("purchase_supplier");
    m_supplier->setMinimumWidth(200);
    row->addWidget(m_supplier);
    m_search = new QLineEdit(bar);
    m_search->setObjectName("purchase_search");
    bind_pair(texts(), m_search, "placeholderText", "بحث عن منتج أو باركود", "Search a product or barcode");
    row->addWidget(m_search, 1);
    m_type = new QComboBox(bar);
    m_type->setObjectName("purchase_type");
    // The data strings, not the visible texts, are what load_products compares. The texts start
    // empty and are set by position below, so a language change leaves the selection as it is.
    m_type->addItem(QString(), "all");
    m_type->addItem(QString(), "composite");
    texts().bind_custom(m_type, [this] {
        m_type->setItemText(0, pair_text("كل المنتجات", "All products"));
        m_type->setItemText(1, pair_text("المنتجات المركبة", "Composite products"));
    });
    row->addWidget(m_type);
    QPushButton* add_supplier = row_button(row, "purchase_add_supplier", "إضافة مورد", "Add supplier", "");
    QPushButton* fast = row_button(row, "purchase_fast", "إدخال سريع (Keyboard)", "Quick keyboard input", "primary");
    QPushButton* gemini = row_button(row, "purchase_gemini", "Gemini", "Gemini", "");
    QPushButton* image = row_button(row, "purchase_image", "صورة مشتريات AI", "AI purchase image", "");
    // Connected only after the type combo has its items. Adding the first item changes the index,
    // which would start load_products before the constructor has created the product list and its
    // button.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { add_by_code(m_search->text()); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { load_products(false); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { load_products(false); });
    connect(add_supplier, &QPushButton::clicked, this, [this] { show_add_dialog(); });
    connect(fast, &QPushButton::clicked, this, &PurchasesView::open_fast_entry);
    connect(image, &QPushButton::clicked, this, &PurchasesView::import_image);
    connect(gemini, &QPushButton::clicked, this, [this] {
        // The prompt is put in the window context before navigating, so it is already there when
        // the other screen opens. Without a navigation callback only the prompt is set.
        context().gemini_prefill = utf8(pair_text("أضف منتج للمشتريات: الاسم، الباركود، سعر الشراء، كمية المخزون.",
                                                  "Add purchase product: name, barcode, cost price, stock quantity."));
        if (m_navigate) m_navigate("gemini_assistant");
    });
    return bar;
}

// Builds the cart panel with an empty table; refresh_cart makes the rows. The method and currency
// combos hold codes as data, and those codes are what goes to the store.
QWidget* PurchasesView::build_cart() {
    auto* box = new QFrame(this);
    set_variant(box, "card");
    auto* layout = new QVBoxLayout(box);
    auto* title_row = new QHBoxLayout();
    auto* title = new QLabel(box);
    set_variant(title, "figure");
    bind_pair(texts(), title, "text", "المشتريات", "Purchases");
    title_row->addWidget(title, 1);
    QPushButton* clear = row_button(title_row, "purchase_clear", "مسح الكل", "Clear all", "danger");
    layout->addLayout(title_row);
    m_empty = new QLabel(box);
    m_empty->setObjectName("purchase_cart_empty");
    bind_pair(texts(), m_empty, "text", "أضف منتجات إلى السلة", "Add products to the cart");
    layout->addWidget(m_empty);
    m_lines = new QTableWidget(0, kLineColumns, box);
    m_lines->setObjectName("purchase_cart");
    m_lines->verticalHeader()->hide();
    m_lines->setSelectionMode(QAbstractItemView::NoSelection);
    m_lines->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call above, which sets the mode of all columns and would undo the stretch.
    m_lines->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    layout->addWidget(m_lines, 1);

    auto* form = new QHBoxLayout();
    m_method = new QComboBox(box);
    m_method->setObjectName("purchase_method");
    // The order fixes which text the callback below gives to each index, so a new method needs its
    // text at the same position.
    for (const char* method : {"cash", "credit", "check"}) m_method->addItem(QString(), method);
    texts().bind_custom(m_method, [this] {
        m_method->setItemText(0, pair_text("نقدي", "Cash"));
        m_method->setItemText(1, pair_text("آجل", "Credit"));
        m_method->setItemText(2, pair_text("شيك", "Check"));
    });
    m_tax = new QLineEdit("0", box);
    m_tax->setObjectName("purchase_tax");
    m_tax->setMaximumWidth(70);
    m_paid = new QLineEdit("0", box);
    m_paid->setObjectName("purchase_paid");
    m_paid->setMaximumWidth(110);
    m_currency = new QComboBox(box);
    m_currency->setObjectName("purchase_currency");
    auto label = [&](const char* arabic, const char* english) {
        auto* text = new QLabel(box);
        bind_pair(texts(), text, "text", arabic, english);
        form->addWidget(text);
    };
    label("طريقة الدفع", "Payment method");
    form->addWidget(m_method);
    label("نسبة الضريبة (%)", "Tax (%)");
    form->addWidget(m_tax);
    label("المبلغ المدفوع", "Paid amount");
    form->addWidget(m_paid);
    layout->addLayout(form);
    auto* currency_row = new QHBoxLayout();
    auto* currency_label = new QLabel(box);
    bind_pair(texts(), currency_label, "text", "عملة الشراء", "Purchase currency");
    currency_row->addWidget(currency_label);
    currency_row->addWidget(m_currency, 1);
    layout->addLayout(currency_row);
    auto* total_row = new QHBoxLayout();
    m_total = new QLabel(box);
    m_total->setObjectName("purchase_total");
    set_variant(m_total, "figure");
    total_row->addWidget(m_total, 1);
    QPushButton* save_button = row_button(total_row, "purchase_save", "حفظ فاتورة الشراء", "Save purchase", "primary");
    layout->addLayout(total_row);

    connect(clear, &QPushButton::clicked, this, [this] {
        m_cart.clear();
        refresh_cart();
    });
    // `activated` fires only on a user's choice, and also when the same entry is chosen again, so
    // picking the check method once more reopens the form to correct its details.
    connect(m_method, &QComboBox::activated, this, [this] { choose_method(); });
    // Tax affects only the overall total, so the rows are not rebuilt while the user types.
    connect(m_tax, &QLineEdit::textChanged, this, [this] { update_total(); });
    // The cart stays in base currency; a new currency changes only the rate and symbol used for
    // the total and the saved amounts. At rate 4, a base total of 200 shows as 50. The symbol set
    // first remains when no row has the code.
    connect(m_currency, &QComboBox::currentIndexChanged, this, [this] {
        std::string code = utf8(m_currency->currentData().toString());
        m_rate = currency_rate(m_currencies, code);
        m_symbol = "₪";
        for (const Json& currency : m_currencies)
            if (row_text(currency, "code") == code) m_symbol = row_text(currency, "symbol");
        update_total();
    });
    connect(save_button, &QPushButton::clicked, this, &PurchasesView::save);
    return box;
}

// Reads suppliers and the first product page again, keeping the chosen supplier. The cart is left
// alone, so a half-entered purchase is not lost.
void PurchasesView::on_reopen() {
    load_suppliers(supplier_id() ? std::optional<int64_t>(supplier_id()) : std::nullopt);
    load_products(false);
}

void PurchasesView::say(const QString& text, SnackKind kind) { show_snack(this, text, kind); }

// 0 means no supplier: it is the placeholder's value and also what an empty combo gives. save()
// relies on this.
int64_t PurchasesView::supplier_id() const { return m_supplier->currentData().toLongLong(); }

void PurchasesView::load_suppliers(std::optional<int64_t> choose) {
    run_calls({{"get_all_suppliers", Json::array(), {}}}, [this, choose](const Json& results) {
        m_suppliers = results[0];
        // Read before clear(), which drops the selection. Without a given id, the supplier
        // selected when the answer arrives is kept.
        int64_t keep = choose.value_or(supplier_id());
        m_supplier->clear();
        m_supplier->addItem(pair_text("اختر المورد", "Select a supplier"), QVariant::fromValue<qlonglong>(0));
        for (const Json& supplier : m_suppliers)
            m_supplier->addItem(qs(row_text(supplier, "name")), QVariant::fromValue<qlonglong>(supplier.value("id", int64_t{0})));
        int found = m_supplier->findData(QVariant::fromValue<qlonglong>(keep));
        // A supplier that is no longer in the list falls back to the placeholder, so the user must
        // choose again before saving.
        m_supplier->setCurrentIndex(found >= 0 ? found : 0);
    });
}

// Adds buttons without removing earlier ones, so it is meant to run once per view. The cast relies
// on the constructor having given the container a QHBoxLayout.
void PurchasesView::load_categories() {
    run_calls({{"get_all_categories", Json::array(), {}}}, [this](const Json& results) {
        auto* row = static_cast<QHBoxLayout*>(m_categories->layout());
        auto add = [this, row](const QString& text, Json id) {
            auto* button = new QPushButton(text, m_categories);
            button->setObjectName("purchase_category");
            button->setCheckable(true);
            // Buttons under the same parent release each other, so one category is checked at a
            // time, starting with the one whose id is null.
            button->setAutoExclusive(true);
            button->setChecked(id.is_null());
            connect(button, &QPushButton::clicked, this, [this, id] {
                m_category = id;
                load_products(false);
            });
            row->addWidget(button);
        };
        // A null id goes to the store as the category and stands for no filter.
        add(pair_text("الكل", "All"), nullptr);
        for (const Json& category : results[0]) add(qs(row_text(category, "name")), category["id"]);
        row->addStretch(1);
    });
}

// With `append` false it starts again at offset 0 and replaces the list; with true it adds the
// next page. With 55 products, the first load brings 40 and shows the button, the second asks from
// offset 40, brings 15 and hides it.
void PurchasesView::load_products(bool append) {
    // The offset moves only when rows arrive, so a second request during a load would fetch the
    // same page and add its products twice.
    if (append && m_loading) return;
    if (!append) m_offset = 0;
    m_loading = true;
    m_more->setEnabled(false);
    m_more->setText(append ? pair_text("جاري تحميل المزيد...", "Loading more...") : pair_text("جاري التحميل...", "Loading..."));
    Json kwargs = {{"category_id", m_category},
                   {"search_text", utf8(m_search->text().trimmed())},
                   {"only_composite", m_type->currentData().toString() == "composite"},
                   {"limit", kPageSize},
                   {"offset", m_offset}};
    // Shared by success and failure, so a failed load also unlocks the button. The offset has not
    // moved by then, and the next click asks for the same page.
    auto finish = [this] {
        m_loading = false;
        m_more->setEnabled(true);
        m_more->setText(pair_text("تحميل المزيد من المنتجات", "Load more products"));
    };
    run_calls(
        {{"get_all_products", Json::array(), kwargs}},
        [this, append, finish](const Json& results) {
            finish();
            // Cleared only when the new rows are here, so the old list stays visible during the
            // load.
            if (!append) m_products->clear();
            const Json& rows = results[0];
            for (const Json& product : rows) {
                auto* item = new QListWidgetItem(qs(row_text(product, "name")) + "\n" +
                                                 qs(devices::format_currency(row_number(product, "cost_price"))));
                item->setData(Qt::UserRole, qs(product.dump()));
                item->setTextAlignment(Qt::AlignCenter);
                m_products->addItem(item);
            }
            m_offset += static_cast<int>(rows.size());
            // A full page suggests there is more. With exactly 80 products the button still shows
            // after the second page; a third load brings no rows and hides it.
            m_more->setVisible(static_cast<int>(rows.size()) == kPageSize);
        },
        [finish](const QString&) { finish(); });
}

void PurchasesView::add_by_code(const QString& typed) {
    std::string code = utf8(typed.trimmed());
    if (code.empty()) return;
    Store* store = context().db;
    Actor actor = context().actor();
    // The work function gets the store pointer and copies of the actor and code, and touches
    // neither widgets nor members.
    run_work([store, actor, code]() -> Json { return find_by_code(store, actor, code); },
             [this](const Json& product) {
                 if (!product.is_object()) return;  // not found: nothing happens
                 // Clearing the field fires textChanged, which reloads the unfiltered list. When
                 // nothing is found, the typed code stays for correction.
                 m_search->clear();
                 add_product(product);
             },
             [this](const QString& message) { say("❌ " + message, SnackKind::Failure); });
}

// The line is added only when the product's units arrive, because its price and piece count depend
// on the unit's factor. The product is captured by value, as the caller's object may be gone by
// then.
void PurchasesView::add_product(const Json& product, double quantity, const std::string& unit_name) {
    run_calls({{"get_product_units", Json::array({product["id"]}), {}}}, [this, product, quantity, unit_name](const Json& results) {
        std::vector<PurchaseUnit> units = PurchaseCart::units_of(product, results[0]);
        // Index 0 is the base unit, used when no name is given or none matches. Quantity 2 with a
        // matching carton of 12 counts as 24 pieces.
        size_t unit = 0;
        for (size_t i = 0; i < units.size(); ++i)
            if (!unit_name.empty() && units[i].name == unit_name) unit = i;
        m_cart.add(product, units, quantity, unit);
        refresh_cart();
    });
}

// Rebuilds the whole table from the cart. Row number and cart index are the same, and the handlers
// capture that index, so any change that shifts lines must be followed by this call or the
// handlers would act on the wrong line.
void PurchasesView::refresh_cart() {
    const auto& lines = m_cart.lines();
    m_empty->setVisible(lines.empty());
    m_lines->setHorizontalHeaderLabels({pair_text("المنتج", "Product"), pair_text("الوحدة", "Unit"), "", pair_text("الكمية", "Qty"),
                                        "", pair_text("السعر", "Price"), pair_text("الإجمالي", "Total"),
                                        pair_text("تسلسلي", "Serials"), ""});
    // Going through 0 rows discards the old cell widgets. Otherwise a serials button could stay in
    // a row whose new line has no serials, since that cell is filled only when needed.
    m_lines->setRowCount(0);
    m_lines->setRowCount(static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        const PurchaseLine& line = lines[i];
        const int row = static_cast<int>(i);
        auto* name = new QTableWidgetItem(qs(line.name));
        // Name and total are for display only; the editable values have their own widgets.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_lines->setItem(row, kName, name);
        auto* unit = new QComboBox();
        unit->setObjectName("line_unit");
        for (const PurchaseUnit& choice : line.units) unit->addItem(qs(choice.name));
        unit->setCurrentIndex(static_cast<int>(line.unit));
        // `activated` is not emitted by setCurrentIndex, so filling the combo cannot start another
        // rebuild.
        connect(unit, &QComboBox::activated, this, [this, i](int index) {
            m_cart.set_unit(i, static_cast<size_t>(index));
            refresh_cart();
        });
        m_lines->setCellWidget(row, kUnit, unit);
        auto* minus = new QPushButton("−");
        minus->setObjectName("line_minus");
        connect(minus, &QPushButton::clicked, this, [this, i] {
            m_cart.decrease(i);
            refresh_cart();
        });
        m_lines->setCellWidget(row, kMinus, minus);
        auto* quantity = new QLineEdit(QString::number(static_cast<long long>(std::floor(line.quantity))));
        quantity->setObjectName("line_quantity");
        quantity->setMaximumWidth(60);
        // Fires on Enter or loss of focus, not on each key, because the rebuild replaces the very
        // field being typed in.
        connect(quantity, &QLineEdit::editingFinished, this, [this, i, quantity] {
            std::optional<double> value = typed_number(quantity->text());
            if (!value) return;  // not a number: ignored
            m_cart.set_quantity(i, *value);
            refresh_cart();
        });
        m_lines->setCellWidget(row, kQuantity, quantity);
        auto* plus = new QPushButton("+");
        plus->setObjectName("line_plus");
        connect(plus, &QPushButton::clicked, this, [this, i] {
            m_cart.increase(i);
            refresh_cart();
        });
        m_lines->setCellWidget(row, kPlus, plus);
        // The price is for one chosen unit in base currency, as is the line total beside it; the
        // purchase currency shows only in the overall total.
        auto* price = new QLineEdit(price_text(line.unit_price));
        price->setObjectName("line_price");
        price->setMaximumWidth(80);
        connect(price, &QLineEdit::editingFinished, this, [this, i, price] {
            std::optional<double> value = typed_number(price->text());
            if (!value) return;
            m_cart.set_price(i, *value);
            refresh_cart();
        });
        m_lines->setCellWidget(row, kPrice, price);
        auto* total = new QTableWidgetItem(price_text(line.total()));
        total->setFlags(total->flags() & ~Qt::ItemIsEditable);
        m_lines->setItem(row, kTotal, total);
        if (line.has_serials()) {
            auto* serials = new QPushButton(pair_text("الأرقام التسلسلية (", "Serial numbers (") +
                                            QString::number(line.serials.size()) + ")");
            serials->setObjectName("line_serials");
            // Marks a line that save() will refuse until its serials are entered. Raising the
            // quantity or choosing a larger unit can bring the mark back.
            if (!line.serials_complete()) set_variant(serials, "danger");
            connect(serials, &QPushButton::clicked, this, [this, i] { open_serials(i); });
            m_lines->setCellWidget(row, kSerials, serials);
        }
        auto* remove = new QPushButton("✕");
        remove->setObjectName("line_remove");
        connect(remove, &QPushButton::clicked, this, [this, i] {
            m_cart.remove(i);
            refresh_cart();
        });
        m_lines->setCellWidget(row, kRemove, remove);
    }
    update_total();
}

void PurchasesView::open_serials(size_t index) {
    const PurchaseLine& line = m_cart.lines().at(index);
    // Rounded up to match serials_complete: 2.5 pieces give 3 fields, and 3 serials are enough.
    auto* dialog = new SerialsDialog(line.name, static_cast<int>(std::ceil(line.base_quantity())), line.serials, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, index] {
        // open() returns at once, so the cart may have become shorter before the dialog is
        // accepted. The callback therefore keeps an index and checks it again instead of holding
        // on to the line.
        if (index >= m_cart.lines().size()) return;
        m_cart.set_serials(index, dialog->serials());
        refresh_cart();
    });
    dialog->open();
}

// Text that is not a number counts as 0 percent, so the total can still be shown while the field
// is empty or half typed.
double PurchasesView::tax_percent() const { return typed_number(m_tax->text()).value_or(0); }

void PurchasesView::update_total() {
    m_total->setText(pair_text("الإجمالي: ", "Total: ") +
                     qs(devices::format_currency(m_cart.total(tax_percent(), m_rate), m_symbol)));
}

void PurchasesView::choose_method() {
    if (m_method->currentData().toString() != "check") return;
    auto* dialog = new OutgoingCheckDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Set only on acceptance: cancelling leaves any details entered before. They are kept
        // until a purchase is saved.
        m_pending_check = dialog->check();
        say(pair_text("✅ تمت إضافة بيانات الشيك مؤقتاً", "✅ Check details kept for this purchase"), SnackKind::Info);
    });
    dialog->open();
}

// Stops at the first problem with a message, before anything is sent. Serials are checked for each
// line, and the message names the first incomplete product.
void PurchasesView::save() {
    if (supplier_id() == 0) {
        say(pair_text("الرجاء اختيار المورد", "Please select the supplier"), SnackKind::Warning);
        return;
    }
    if (m_cart.empty()) {
        say(pair_text("الرجاء إضافة منتجات", "Please add products"), SnackKind::Warning);
        return;
    }
    for (const PurchaseLine& line : m_cart.lines())
        if (!line.serials_complete()) {
            say(pair_text("⚠️ يرجى إدخال جميع الأرقام التسلسلية (", "⚠️ Please enter every serial number (") +
                    qs(line.name) + ")",
                SnackKind::Warning);
            return;
        }
    PurchaseSubmission submission;
    submission.supplier_id = supplier_id();
    // Items, tax and total must use the same rate, or the saved lines would not add up to the
    // saved total. With a subtotal of 200 and 16 percent tax, they carry 200, 32 and 232.
    submission.items = m_cart.items(m_rate);
    submission.tax = m_cart.tax(tax_percent(), m_rate);
    submission.total = m_cart.total(tax_percent(), m_rate);
    // An unreadable amount counts as nothing paid.
    submission.paid = typed_number(m_paid->text()).value_or(0);
    submission.method = utf8(m_method->currentData().toString());
    // Details kept from an earlier choice are not sent when the method was changed to cash or
    // credit.
    if (submission.method == "check") submission.check = m_pending_check;
    submit(std::move(submission),
           [this](const std::string& number) {
               // The form is reset only here, after the store has accepted the purchase; a failure
               // leaves the cart and check details in place for another try.
               m_cart.clear();
               m_pending_check.reset();
               m_paid->setText("0");
               refresh_cart();
               load_products(false);
               say(pair_text("✅ تم حفظ فاتورة المشتريات: ", "✅ Purchase saved: ") + qs(number), SnackKind::Success);
           },
           [this](const QString& message) {
               say(pair_text("❌ خطأ عند الحفظ: ", "❌ Could not save: ") + message, SnackKind::Failure);
           });
}

// Records any submission, whichever cart it came from, so the right to buy is checked here. On
// refusal the user sees a message and neither callback is called. Currency and rate come from this
// screen, so the submission's amounts must already be in that currency.
void PurchasesView::submit(PurchaseSubmission submission, std::function<void(const std::string&)> saved,
                           std::function<void(const QString&)> failed) {
    if (!may_buy()) {
        say(pair_text("⚠️ ليس لديك صلاحية إجراء عمليات شراء", "⚠️ You may not make purchases"), SnackKind::Failure);
        return;
    }
    const WindowContext& window = context();
    // The combo has no data until the currencies have loaded; an empty code is sent as ILS.
    const std::string currency = utf8(m_currency->currentData().toString());
    Json kwargs = {{"branch_id", current_branch_id(window)},
                   {"user_id", window.current_user ? Json(window.current_user->id) : Json(1)},
                   {"supplier_id", submission.supplier_id},
                   {"items", submission.items},
                   {"total", submission.total},
                   {"paid_amount", submission.paid},
                   {"payment_method", submission.method},
                   {"tax_amount", submission.tax},
                   {"notes", nullptr},
                   {"currency_code", currency.empty() ? "ILS" : currency},
                   {"exchange_rate", m_rate},
                   {"is_posted", true}};
    // Looked up now because the work function below uses only captured copies, not the view's
    // members. It stays empty when the supplier is not in the loaded list.
    std::string payee;
    for (const Json& supplier : m_suppliers)
        if (supplier.value("id", int64_t{0}) == submission.supplier_id) payee = row_text(supplier, "name");
    Store* store = window.db;
    Actor actor = window.actor();
    run_work(
        [store, actor, kwargs, submission, payee]() -> Json {
            // The result is read by position: the purchase id first, then its number. An exception
            // here leaves the work function before any check is added.
            Json created = store->call(actor, "create_purchase", Json::array(), kwargs);
            Json outcome = {{"number", created[1]}, {"check_error", nullptr}};
            std::string number = created[1].get<std::string>();
            // A purchase paid by check also puts the check in the portfolio, linked to the purchase.
            if (submission.method == "check" && submission.check && submission.paid > 0) {
                // The check is for the amount paid, not the total: a purchase of 500 with 200 paid
                // gives a check of 200, in the purchase's currency and rate. With nothing paid, no
                // check is added.
                Json check = {{"check_number", submission.check->number},
                              {"bank_name", submission.check->bank},
                              {"due_date", submission.check->due_date},
                              {"amount", submission.paid},
                              {"type", "outgoing"},
                              {"status", "pending"},
                              {"purchase_id", created[0]},
                              {"payee_name", payee},
                              {"notes", "مشتريات رقم " + number},
                              {"currency_code", kwargs["currency_code"]},
                              {"exchange_rate", kwargs["exchange_rate"]}};
                // The purchase is saved by now: a refused check is reported beside it, not as a failed save.
                try {
                    store->call(actor, "add_check", Json::array({check}), Json::object());
                } catch (const std::exception& error) {
                    outcome["check_error"] = utf8(refusal_text(error));
                }
            }
            return outcome;
        },
        [this, saved](const Json& outcome) {
            // Called before the warning, so a refused check is still treated as a saved purchase:
            // the form is reset, then the check problem is reported.
            saved(outcome["number"].get<std::string>());
            if (outcome["check_error"].is_string())
                say(pair_text("⚠️ تم حفظ الفاتورة ولم يُسجل الشيك: ", "⚠️ The purchase was saved but its check was not recorded: ") +
                        qs(outcome["check_error"].get<std::string>()),
                    SnackKind::Warning);
        },
        std::move(failed));
}

// Returns as soon as the dialog is open, so true does not mean that a supplier was added. The
// supplier is created after acceptance, from fields copied out of the dialog.
bool PurchasesView::show_add_dialog() {
    auto* dialog = new PartyFormDialog(false, nullptr, Json::array(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        Json fields = dialog->fields();
        run_calls(
            {{"add_supplier", Json::array(), fields}},
            [this](const Json& results) {
                say(pair_text("تم إضافة المورد بنجاح", "Supplier added"), SnackKind::Success);
                // When the store returns an id, the new supplier becomes the selected one;
                // otherwise the present selection is kept.
                load_suppliers(results[0].is_number() ? std::optional<int64_t>(results[0].get<int64_t>()) : std::nullopt);
            },
            [this](const QString& message) { say(pair_text("خطأ: ", "Error: ") + message, SnackKind::Failure); });
    });
    dialog->open();
    return true;
}

// The dialog has its own cart, separate from this screen's, and is deleted on closing, so each
// opening starts with an empty one.
void PurchasesView::open_fast_entry() {
    auto* dialog = new FastPurchaseDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void PurchasesView::import_image() {
    if (image_import()) {
        // The hook gets this view by reference and decides itself what to do with it; the warning
        // below appears only when none is set.
        image_import()(*this);
        return;
    }
    say(pair_text("المساعد الذكي غير مُعد بعد: لا يمكن قراءة صورة المشتريات", "The assistant is not configured: the purchase image cannot be read"),
        SnackKind::Warning);
}

}  // namespace orvessa::ui
