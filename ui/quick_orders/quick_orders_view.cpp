/*
 * Builds the quick order screen and runs it up to the point of payment. load_base_data() fetches
 * settings, products, customers and projects on a worker; typing then filters those lists in
 * memory, and the match lists hold indices into them. A chosen product goes into m_order,
 * reprice() asks the store for its price on a worker, and refresh_order() redraws the table and
 * figures from m_order. m_copying_suggestion marks text set by the code so that it is not taken
 * for typing, and m_pricing_running counts the price requests still out. The widgets must all be
 * built before the tab order is set and the first refresh is made.
 */
#include "ui/quick_orders/quick_orders_view.hpp"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/catalog/pos_products.hpp"
#include "store/catalog/catalog_support.hpp"
#include "ui/common/row_text.hpp"
#include "store/core/store.hpp"
#include "ui/common/message_line.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

using quick_orders::OrderLine;

namespace {

// Filling a suggestion list stops at these counts, so with more hits the ones that come first in
// the loaded list are shown.
constexpr size_t kProductSuggestions = 20;
constexpr size_t kCustomerSuggestions = 12;

// Lowercases through QString, so that letters outside ASCII fold too; typed text is folded the
// same way before it is compared.
QString folded(const std::string& text) { return qs(text).toLower(); }

// "{code} - {name} - {site_code}", empty parts left out.
std::string project_label(const Json& project) {
    std::string label;
    for (const char* key : {"code", "name", "site_code"}) {
        std::string part = row_text(project, key);
        if (part.empty()) continue;
        // The separator goes in front of a part only when something precedes it: code "P1", no
        // name and site "S3" give "P1 - S3".
        label += (label.empty() ? "" : " - ") + part;
    }
    return label;
}

}  // namespace

// Builds the rows from top to bottom, then wires what spans them. The tab order uses widgets from
// the customer row, the product row and the footer, so it has to come after all the build calls.
QuickOrdersView::QuickOrdersView(const ScreenArgs& args) : BackofficeScreen(args, "quick_orders_view") {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    auto* title = new QLabel(page);
    title->setObjectName("screen_title");
    bind_pair(texts(), title, "text", "قسم الطلبيات السريع", "Quick Orders Section");
    column->addWidget(title);
    column->addWidget(build_customer_row());
    column->addWidget(build_product_row());
    column->addWidget(build_order_box(), 1);
    column->addWidget(build_footer());
    scroll->setWidget(page);
    body()->addWidget(scroll, 1);

    // Keyboard order: customer, project, product entry, quantity, notes, then the payment buttons.
    QWidget::setTabOrder(m_customer_search, m_project);
    QWidget::setTabOrder(m_project, m_entry);
    QWidget::setTabOrder(m_entry, m_quantity);
    QWidget::setTabOrder(m_quantity, m_notes);
    QWidget::setTabOrder(m_notes, m_cash);
    QWidget::setTabOrder(m_cash, m_credit);
    QWidget::setTabOrder(m_credit, m_mixed);
    QWidget::setTabOrder(m_mixed, m_clear);

    // Remembers which search the user was last in; handle_keyboard() uses it to send the arrows
    // and Enter to customers or products. Other widgets leave the value as it was.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == m_entry || now == m_quantity) m_area = "product";
        if (now == m_customer_search) m_area = "customer";
    });
    // Draws the empty order at once; the loaded data redraws it when the worker is done.
    refresh_order();
    load_base_data();
}

void QuickOrdersView::showEvent(QShowEvent* event) {
    BackofficeScreen::showEvent(event);
    // Typing starts in the product entry whenever the screen comes up.
    QWidget* focus = QApplication::focusWidget();
    // Focus already inside this screen is left alone, so showing it again does not pull the user
    // out of another field.
    if (!focus || !isAncestorOf(focus)) m_entry->setFocus();
}

// Builds the customer search, the project choice and the hidden suggestion list. Typing, a click
// on a suggestion and the Select button all lead to select_customer() or to dropping the customer.
QWidget* QuickOrdersView::build_customer_row() {
    auto* box = new QFrame(this);
    set_variant(box, "card");
    auto* column = new QVBoxLayout(box);
    auto* row = new QHBoxLayout();
    auto* label = new QLabel(box);
    bind_pair(texts(), label, "text", "بحث عميل سريع", "Quick customer search");
    m_customer_search = new QLineEdit(box);
    m_customer_search->setObjectName("quick_customer_search");
    bind_pair(texts(), m_customer_search, "placeholderText", "اكتب اسم العميل واضغط Enter", "Type customer name and press Enter");
    auto* project_label_widget = new QLabel(box);
    bind_pair(texts(), project_label_widget, "text", "المشروع/الموقع", "Project / Site");
    m_project = new QComboBox(box);
    m_project->setObjectName("quick_project");
    m_project->setMinimumWidth(200);
    row->addWidget(label);
    row->addWidget(m_customer_search, 1);
    row->addWidget(project_label_widget);
    row->addWidget(m_project);
    QPushButton* select = row_button(row, "quick_customer_select", "اختيار", "Select", "plain");
    QPushButton* add = row_button(row, "quick_customer_add", "عميل جديد سريع", "Quick add customer", "plain");
    // ClickFocus takes both buttons out of the Tab chain, so Tab goes from the customer search to
    // the project.
    for (QPushButton* button : {select, add}) button->setFocusPolicy(Qt::ClickFocus);
    column->addLayout(row);

    m_customer_box = new QFrame(box);
    auto* suggestions = new QVBoxLayout(m_customer_box);
    suggestions->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(m_customer_box);
    bind_pair(texts(), heading, "text", "اقتراحات العملاء (↑ ↓ Enter)", "Customer suggestions (↑ ↓ Enter)");
    m_customer_list = new QListWidget(m_customer_box);
    m_customer_list->setObjectName("quick_customer_suggestions");
    // The list must not take the focus: handle_keyboard() acts only while one of the three entry
    // fields has it, so a click here would otherwise stop the arrows and Enter.
    m_customer_list->setFocusPolicy(Qt::NoFocus);
    m_customer_list->setMaximumHeight(160);
    suggestions->addWidget(heading);
    suggestions->addWidget(m_customer_list);
    m_customer_box->hide();
    column->addWidget(m_customer_box);

    connect(m_customer_search, &QLineEdit::textChanged, this, [this] {
        // Text put in by select_customer() or by the arrow keys is not typing and must not drop
        // the customer or rebuild the list.
        if (m_copying_suggestion) return;
        // The comparison is exact: with "Sara" chosen, typing "Sara " already drops her, and the
        // prices are asked again without a customer.
        if (m_customer && utf8(m_customer_search->text()) != row_text(*m_customer, "name")) {
            m_customer.reset();  // typing another name drops the chosen customer
            reprice();
        }
        update_customer_suggestions();
    });
    connect(m_customer_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The item carries the customer's index in m_customers, not its row in the list. The range
        // check covers an item made from a longer list than the present one.
        size_t index = static_cast<size_t>(item->data(Qt::UserRole).toInt());
        if (index < m_customers.size()) select_customer(m_customers[index]);
    });
    connect(select, &QPushButton::clicked, this, [this] { select_customer_by_search(); });
    connect(add, &QPushButton::clicked, this, [this] { open_quick_customer(); });
    // The summary line names the project, so a new choice needs a redraw.
    connect(m_project, &QComboBox::currentIndexChanged, this, [this] { refresh_order(); });
    return box;
}

// Builds the product entry, the quantity box and the hidden result list. A click on a result adds
// that product directly, while the Add button goes through add_from_entry() and its store lookup.
QWidget* QuickOrdersView::build_product_row() {
    auto* box = new QFrame(this);
    set_variant(box, "card");
    auto* column = new QVBoxLayout(box);
    auto* row = new QHBoxLayout();
    auto* label = new QLabel(box);
    bind_pair(texts(), label, "text", "إدخال منتج سريع", "Fast product entry");
    m_entry = new QLineEdit(box);
    m_entry->setObjectName("quick_product_entry");
    bind_pair(texts(), m_entry, "placeholderText", "اسم المنتج أو باركود. يمكنك: اسم*3 ثم Enter",
              "Product name/barcode. You can type: name*3 then Enter");
    m_quantity = new QLineEdit("1", box);
    m_quantity->setObjectName("quantity");
    m_quantity->setFixedWidth(90);
    bind_pair(texts(), m_quantity, "placeholderText", "الكمية", "Quantity");
    row->addWidget(label);
    row->addWidget(m_entry, 1);
    row->addWidget(m_quantity);
    QPushButton* add = row_button(row, "quick_product_add", "إضافة Enter", "Add Enter", "primary");
    add->setFocusPolicy(Qt::ClickFocus);
    column->addLayout(row);

    m_product_box = new QFrame(box);
    auto* suggestions = new QVBoxLayout(m_product_box);
    suggestions->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(m_product_box);
    bind_pair(texts(), heading, "text", "نتائج سريعة (↑ ↓ Enter)", "Quick results (↑ ↓ Enter)");
    m_product_hint = new QLabel(m_product_box);
    m_product_hint->setObjectName("quick_product_hint");
    m_product_list = new QListWidget(m_product_box);
    m_product_list->setObjectName("quick_product_suggestions");
    m_product_list->setFocusPolicy(Qt::NoFocus);
    m_product_list->setMaximumHeight(220);
    suggestions->addWidget(heading);
    suggestions->addWidget(m_product_hint);
    suggestions->addWidget(m_product_list);
    m_product_box->hide();
    column->addWidget(m_product_box);

    connect(m_entry, &QLineEdit::textChanged, this, [this] {
        // Skipped while the arrows copy a name into the entry; otherwise the list would shrink to
        // that name and the next arrow would have nowhere to go.
        if (!m_copying_suggestion) update_product_suggestions();
    });
    connect(m_product_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // As with customers, the item carries an index into m_products. The quantity comes from
        // the quantity box alone, as the entry holds search text here.
        size_t index = static_cast<size_t>(item->data(Qt::UserRole).toInt());
        if (index < m_products.size())
            add_product(m_products[index], quick_orders::field_quantity(utf8(m_quantity->text())));
    });
    connect(add, &QPushButton::clicked, this, [this] { add_from_entry(); });
    return box;
}

// Builds the summary and the line table. The table is display only: lines are changed through the
// buttons that refresh_order() puts in the last column.
QWidget* QuickOrdersView::build_order_box() {
    auto* box = new QFrame(this);
    set_variant(box, "card");
    auto* column = new QVBoxLayout(box);
    auto* title = new QLabel(box);
    title->setObjectName("section_title");
    bind_pair(texts(), title, "text", "الطلبية الحالية", "Current Order");
    m_summary = new QLabel(box);
    m_summary->setObjectName("quick_order_summary");
    m_lines = new QTableWidget(0, 5, box);
    m_lines->setObjectName("quick_order_lines");
    m_lines->verticalHeader()->setVisible(false);
    m_lines->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Has to follow the call above, which sets the mode of all columns and would undo this one.
    m_lines->horizontalHeader()->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    m_lines->setSelectionMode(QAbstractItemView::NoSelection);
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lines->setFocusPolicy(Qt::NoFocus);
    m_lines->setMinimumHeight(200);
    // The cells and buttons hold translated text too, so the rows are rebuilt along with the
    // headers whenever this binding runs.
    texts().bind_custom(m_lines, [this] {
        m_lines->setHorizontalHeaderLabels({pair_text("الصنف", "Item"), pair_text("الكمية", "Qty"),
                                            pair_text("السعر", "Price"), pair_text("الإجمالي", "Total"),
                                            pair_text("إجراءات", "Actions")});
        refresh_order();
    });
    column->addWidget(title);
    column->addWidget(m_summary);
    column->addWidget(m_lines, 1);
    return box;
}

// Builds the notes, figures, message line and payment buttons. Built last, it is what makes
// refresh_order() start working, since that returns early while m_total is unset.
QWidget* QuickOrdersView::build_footer() {
    auto* box = new QFrame(this);
    set_variant(box, "card");
    auto* column = new QVBoxLayout(box);
    m_notes = new QLineEdit(box);
    m_notes->setObjectName("notes");
    texts().bind_custom(m_notes, [this] { m_notes->setPlaceholderText(key_text("notes")); });
    column->addWidget(m_notes);
    auto* figures = new QHBoxLayout();
    m_subtotal = new QLabel(box);
    m_subtotal->setObjectName("quick_subtotal");
    m_tax = new QLabel(box);
    m_tax->setObjectName("quick_tax");
    m_total = new QLabel(box);
    m_total->setObjectName("quick_total");
    set_variant(m_total, "figure");
    figures->addWidget(m_subtotal);
    figures->addWidget(m_tax);
    figures->addStretch(1);
    figures->addWidget(m_total);
    column->addLayout(figures);
    m_message = new QLabel(box);
    m_message->setObjectName("quick_orders_message");
    m_message->setWordWrap(true);
    // Takes no room until say() has something to show.
    m_message->hide();
    column->addWidget(m_message);
    auto* buttons = new QHBoxLayout();
    m_cash = row_button(buttons, "quick_pay_cash", "دفع نقدي", "Cash", "pay_cash");
    m_credit = row_button(buttons, "quick_pay_credit", "دفع آجل (مديونية)", "Credit (Debt)", "pay_credit");
    m_mixed = row_button(buttons, "quick_pay_mixed", "دفع مركب", "Mixed payment", "pay_mixed");
    m_clear = new QPushButton(box);
    m_clear->setObjectName("quick_clear");
    set_variant(m_clear, "danger");
    texts().bind_custom(m_clear, [this] { m_clear->setText(key_text("clear_cart")); });
    buttons->addWidget(m_clear);
    column->addLayout(buttons);
    // Cash and credit share pay(); the flag is the whole difference between the two buttons.
    connect(m_cash, &QPushButton::clicked, this, [this] { pay(false); });
    connect(m_credit, &QPushButton::clicked, this, [this] { pay(true); });
    connect(m_mixed, &QPushButton::clicked, this, [this] { open_mixed_payment(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { clear_order(); });
    return box;
}

// Loads what the screen works from, at start and again after each sale. The worker gathers
// everything into one JSON object and the second lambda swaps it in, so the lists change together
// and the widgets are touched only there.
void QuickOrdersView::load_base_data() {
    // Read here and captured by value, so the worker does not reach into the view.
    Store* store = context().db;
    Actor actor = context().actor();
    const int64_t branch = current_branch_id(context());
    run_work(
        [store, actor, branch]() -> Json {
            Json data = Json::object();
            data["tax_rate"] = store->get_setting("tax_rate", "0").value_or("0");
            data["currency"] = store->get_setting("currency", "ILS").value_or("ILS");
            PosProductQuery query;
            // A product left out by this limit gets no suggestion, but add_from_entry() can still
            // find it by barcode in the store.
            query.limit = 12000;
            query.branch_id = branch;
            std::vector<PosProduct> rows;
            try {
                rows = pos_products_light(*store, actor, query);
            } catch (const std::exception&) {
                query.branch_id.reset();  // a store without that branch's stock still lists its products
                rows = pos_products_light(*store, actor, query);
            }
            Json products = Json::array();
            for (const PosProduct& row : rows)
                products.push_back({{"id", row.id}, {"name", row.name}, {"barcode", row.barcode}, {"sell_price", row.sell_price}});
            data["products"] = std::move(products);
            // Not caught, unlike the projects below: without customers or currencies the load
            // fails as a whole and the present data stays.
            data["customers"] = store->call(actor, "get_all_customers", Json::array(), Json::object());
            try {  // projects are the accounts' business: a user without that right orders without one
                data["projects"] = store->call(actor, "get_projects", Json::array({nullptr, "active"}), Json::object());
            } catch (const std::exception&) {
                data["projects"] = Json::array();
            }
            data["currencies"] = store->call(actor, "get_all_currencies", Json::array(), Json::object());
            return data;
        },
        [this](const Json& data) {
            // The setting is text. strtod gives 0 for text that does not start with a number,
            // which means no tax.
            m_tax_rate = std::strtod(data["tax_rate"].get<std::string>().c_str(), nullptr);
            m_currency = data["currency"].get<std::string>();
            m_currencies = data["currencies"];
            // The rate stays 1 unless the currency is in the list with a number above 0, so a
            // missing, zero or negative rate never reaches an invoice.
            m_rate = 1;
            for (const Json& currency : m_currencies)
                if (row_text(currency, "code") == m_currency && currency["exchange_rate"].is_number() &&
                    currency["exchange_rate"].get<double>() > 0)
                    m_rate = currency["exchange_rate"].get<double>();
            m_products.clear();
            for (const Json& row : data["products"]) {
                Product product{row["id"].get<int64_t>(), row["name"].get<std::string>(), row["barcode"].get<std::string>(),
                                row["sell_price"].get<double>(), {}, {}};
                // Folded once here, because each keystroke in the entry may go through the whole
                // list.
                product.lower_name = folded(product.name);
                product.lower_barcode = folded(product.barcode);
                m_products.push_back(std::move(product));
            }
            m_customers = data["customers"].is_array() ? data["customers"] : Json::array();
            m_projects = data["projects"].is_array() ? data["projects"] : Json::array();
            // Taken before clear() empties the box, so that a reload does not lose the user's
            // project.
            const QVariant chosen = m_project->currentData();
            // clear() and addItem() can change the current index, and each change would call
            // refresh_order() on a half-filled box. One refresh follows at the end instead.
            m_project->blockSignals(true);
            m_project->clear();
            m_project->addItem(pair_text("بدون مشروع", "No project"), QVariant());
            for (const Json& project : m_projects)
                m_project->addItem(qs(project_label(project)), QVariant::fromValue<qlonglong>(project["id"].get<int64_t>()));
            // No project before means entry 0, "No project". A project that is no longer listed
            // gives -1 from findData() and falls back to 0 as well.
            int again = chosen.isValid() ? m_project->findData(chosen) : 0;
            m_project->setCurrentIndex(again < 0 ? 0 : again);
            m_project->blockSignals(false);
            // The matches are indices into the list just replaced, so they must be worked out
            // again before they are used.
            update_product_suggestions();
            refresh_order();
        });
}

// The one place that decides whether the order has a customer for payment and pricing. A chosen
// row whose id is not an integer, such as null, counts as none.
std::optional<int64_t> QuickOrdersView::customer_id() const {
    if (!m_customer || !(*m_customer)["id"].is_number_integer()) return std::nullopt;
    return (*m_customer)["id"].get<int64_t>();
}

// Handles the arrows and Enter for the entry fields; true means the key was used up here, false
// leaves it to the usual handling.
bool QuickOrdersView::handle_keyboard(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    QWidget* focus = QApplication::focusWidget();
    // With the focus elsewhere, such as on a payment button or in the notes, the key is not taken.
    if (focus != m_entry && focus != m_quantity && focus != m_customer_search) return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Means something for the arrows only; the Enter branches do not use it.
    const int step = key == Qt::Key_Down ? 1 : -1;
    if (m_area == "customer") {
        // Enter takes the highlighted suggestion when there is one and falls back to the search
        // otherwise.
        if (!m_customer_matches.empty()) {
            if (enter) select_customer(m_customers[m_customer_matches[static_cast<size_t>(m_customer_highlight)]]);
            else move_customer_highlight(step);
        } else if (enter) {
            select_customer_by_search();
        }
        // Used up even when nothing happened, for example an arrow with no suggestions.
        return true;
    }
    // Covers the quantity box too, so after typing a quantity Enter adds the highlighted product
    // with it. Without matches the entry text is parsed and looked up.
    if (!m_product_matches.empty()) {
        if (enter)
            add_product(m_products[m_product_matches[static_cast<size_t>(m_product_highlight)]],
                        quick_orders::field_quantity(utf8(m_quantity->text())));
        else
            move_product_highlight(step);
    } else if (enter) {
        add_from_entry();
    }
    return true;
}

// Filters the loaded products by the entry text. A name matches on any part, a barcode only as a
// whole, so "12" finds "Tea 12" but not the barcode "3125".
void QuickOrdersView::update_product_suggestions() {
    m_product_matches.clear();
    // The raw text is used, without splitting off a quantity. With "tea*3" the list is empty
    // unless a name contains just that, and Enter then goes to add_from_entry(), which does the
    // splitting.
    const QString wanted = m_entry->text().trimmed().toLower();
    if (!wanted.isEmpty()) {
        for (size_t index = 0; index < m_products.size() && m_product_matches.size() < kProductSuggestions; ++index)
            if (m_products[index].lower_name.contains(wanted) || m_products[index].lower_barcode == wanted)
                m_product_matches.push_back(index);
    }
    // New matches start from the first one; the old position belonged to another list.
    m_product_highlight = 0;
    show_product_suggestions();
}

// Redraws the result list from the matches and the highlight, without changing which products
// match.
void QuickOrdersView::show_product_suggestions() {
    m_product_list->clear();
    m_product_box->setVisible(!m_product_matches.empty());
    if (m_product_matches.empty()) return;
    // Has to come after the empty check: with no matches the upper bound would be -1, below the
    // lower one, which std::clamp does not allow.
    m_product_highlight = std::clamp(m_product_highlight, 0, static_cast<int>(m_product_matches.size()) - 1);
    for (size_t position = 0; position < m_product_matches.size(); ++position) {
        const Product& product = m_products[m_product_matches[position]];
        auto* item = new QListWidgetItem(qs(product.name) + "\n" + qs(product.barcode.empty() ? "-" : product.barcode) +
                                         " | " + money(product.sell_price));
        // Stores the product's index rather than its position, so the click handler can go to
        // m_products directly.
        item->setData(Qt::UserRole, static_cast<int>(m_product_matches[position]));
        QFont font = item->font();
        font.setBold(static_cast<int>(position) == m_product_highlight);
        item->setFont(font);
        m_product_list->addItem(item);
    }
    // Keeps the list's own current row in step with the bold one, since the list never has the
    // focus to move it itself.
    m_product_list->setCurrentRow(m_product_highlight);
    const std::string& name = m_products[m_product_matches[static_cast<size_t>(m_product_highlight)]].name;
    m_product_hint->setText(pair_text("المحدد الآن: ", "Current: ") + qs(name));
}

// Moves the highlight by one and stops at the ends: with 3 matches at position 2, Down stays at 2.
void QuickOrdersView::move_product_highlight(int step) {
    if (m_product_matches.empty()) return;
    m_product_highlight = std::clamp(m_product_highlight + step, 0, static_cast<int>(m_product_matches.size()) - 1);
    // The entry shows the highlighted name while the matches stay as they were typed for, so the
    // user can keep moving through them.
    m_copying_suggestion = true;
    m_entry->setText(qs(m_products[m_product_matches[static_cast<size_t>(m_product_highlight)]].name));
    m_copying_suggestion = false;
    show_product_suggestions();
}

// Filters the customers by a part of the name or phone, and starts again from the first match.
void QuickOrdersView::update_customer_suggestions() {
    m_customer_matches.clear();
    const QString wanted = m_customer_search->text().trimmed().toLower();
    // Once a customer is chosen the box holds that name, which would match itself; without this
    // check the list would open again on it.
    const bool is_chosen = m_customer && m_customer_search->text().trimmed() == qs(row_text(*m_customer, "name"));
    if (!wanted.isEmpty() && !is_chosen) {
        for (size_t index = 0; index < m_customers.size() && m_customer_matches.size() < kCustomerSuggestions; ++index) {
            const Json& customer = m_customers[index];
            if (folded(row_text(customer, "name")).contains(wanted) || folded(row_text(customer, "phone")).contains(wanted))
                m_customer_matches.push_back(index);
        }
    }
    m_customer_highlight = 0;
    show_customer_suggestions();
}

// Redraws the customer list in the same way as the product one: hidden when empty, highlight held
// in range, and each item carrying its index in m_customers.
void QuickOrdersView::show_customer_suggestions() {
    m_customer_list->clear();
    m_customer_box->setVisible(!m_customer_matches.empty());
    if (m_customer_matches.empty()) return;
    m_customer_highlight = std::clamp(m_customer_highlight, 0, static_cast<int>(m_customer_matches.size()) - 1);
    for (size_t position = 0; position < m_customer_matches.size(); ++position) {
        const Json& customer = m_customers[m_customer_matches[position]];
        std::string phone = row_text(customer, "phone");
        auto* item = new QListWidgetItem(qs(row_text(customer, "name") + (phone.empty() ? "" : " | " + phone)));
        item->setData(Qt::UserRole, static_cast<int>(m_customer_matches[position]));
        QFont font = item->font();
        font.setBold(static_cast<int>(position) == m_customer_highlight);
        item->setFont(font);
        m_customer_list->addItem(item);
    }
    m_customer_list->setCurrentRow(m_customer_highlight);
}

// Shows the next name in the search box without choosing it; m_customer changes on Enter or a
// click. Like the product highlight, it stops at both ends.
void QuickOrdersView::move_customer_highlight(int step) {
    if (m_customer_matches.empty()) return;
    m_customer_highlight = std::clamp(m_customer_highlight + step, 0, static_cast<int>(m_customer_matches.size()) - 1);
    m_copying_suggestion = true;
    m_customer_search->setText(qs(row_text(m_customers[m_customer_matches[static_cast<size_t>(m_customer_highlight)]], "name")));
    m_copying_suggestion = false;
    show_customer_suggestions();
}

// Adds what the entry names: "tea*3" asks for "tea" with quantity 3. The store is asked for the
// barcode on a worker, and the choice is made when it answers.
void QuickOrdersView::add_from_entry() {
    // Query and quantity are fixed here, so typing on during the lookup does not change what gets
    // added.
    quick_orders::EntryRequest request = quick_orders::parse_entry(utf8(m_entry->text()), utf8(m_quantity->text()));
    if (request.query.empty()) return;
    const QString wanted = qs(request.query).toLower();
    Store* store = context().db;
    Actor actor = context().actor();
    const std::string query = utf8(wanted);
    run_work(
        [store, actor, query]() -> Json {
            Json found = store->call(actor, "get_product_by_barcode", Json::array({query}), Json::object());
            // Only an active product counts.
            return found.is_object() && (!found.contains("is_active") || found["is_active"] != 0) ? found : Json(nullptr);
        },
        [this, wanted, quantity = request.quantity](const Json& by_barcode) {
            // Tried in order: the store's barcode hit by id, an equal barcode in the loaded list,
            // then a name containing the text. The two later loops keep the first product they
            // find and do nothing once one is chosen.
            const Product* chosen = nullptr;
            if (by_barcode.is_object()) {
                for (const Product& product : m_products)
                    if (product.id == by_barcode["id"].get<int64_t>()) chosen = &product;
            }
            for (const Product& product : m_products)
                if (!chosen && product.lower_barcode == wanted) chosen = &product;
            for (const Product& product : m_products)
                if (!chosen && product.lower_name.contains(wanted)) chosen = &product;
            if (chosen) {
                add_product(*chosen, quantity);
            } else if (by_barcode.is_object()) {  // active, but not shown at the till: priced as the store has it
                // A price that is not a number goes in as 0, and the repricing in add_product()
                // then asks for the effective one.
                add_product({by_barcode["id"].get<int64_t>(), row_text(by_barcode, "name"), row_text(by_barcode, "barcode"),
                             by_barcode["sell_price"].is_number() ? by_barcode["sell_price"].get<double>() : 0.0, {}, {}},
                            quantity);
            } else {
                say(pair_text("الصنف غير موجود", "Product not found"), SnackKind::Warning);
            }
        });
}

// The common end of clicks, Enter and the Add button. The product goes in at its list price, so
// the line shows at once, and reprice() then asks for the customer's price.
void QuickOrdersView::add_product(const Product& product, double quantity) {
    m_order.add(product.id, product.name, quantity, product.sell_price);
    // Asked for the merged line, not for the added part: 3 more on a line of 2 asks for the price
    // at 5.
    reprice(product.id);
    // The entry is cleared without its handler, and the update below then hides the results once.
    m_copying_suggestion = true;
    m_entry->clear();
    m_copying_suggestion = false;
    // Back to 1, so that the next product does not take over this quantity.
    m_quantity->setText("1");
    update_product_suggestions();
    refresh_order();
    m_entry->setFocus();
}

// Asks the store for the effective price of one product's line, or of all lines when none is
// given. It works on a copy of the quantities and customer, and on return applies just the answers
// that still fit the order.
void QuickOrdersView::reprice(std::optional<int64_t> only_product) {
    Json wanted = Json::array();
    for (const OrderLine& line : m_order.lines())
        if (!only_product || line.product_id == *only_product)
            wanted.push_back({{"product_id", line.product_id}, {"quantity", line.quantity}});
    // Returns before the counter is raised, as no callback would follow to lower it.
    if (wanted.empty()) return;
    Store* store = context().db;
    Actor actor = context().actor();
    Json customer = customer_id() ? Json(*customer_id()) : Json(nullptr);
    // A counter rather than a flag, because requests can overlap. The result and the failure
    // callback each lower it once, and ready_to_pay() refuses until it is back at 0.
    ++m_pricing_running;
    run_work(
        [store, actor, wanted, customer]() -> Json {
            Json prices = Json::array();
            for (const Json& line : wanted) {
                Json price = nullptr;
                // Caught per line, so one product without a price does not cost the others theirs;
                // its price stays null and is skipped later.
                try {
                    Json answer = store->call(actor, "get_effective_product_price",
                                              Json::array({line["product_id"], customer, line["quantity"]}), Json::object());
                    // The price is the first element of the answer; an answer of another shape
                    // counts as no price.
                    if (answer.is_array() && !answer.empty() && answer[0].is_number()) price = answer[0];
                } catch (const std::exception&) {
                    // the line keeps its price
                }
                prices.push_back({{"product_id", line["product_id"]}, {"quantity", line["quantity"]}, {"price", price}});
            }
            return prices;
        },
        [this, customer](const Json& prices) {
            // Lowered before the check for a changed customer, whose early return would otherwise
            // leave payment blocked.
            --m_pricing_running;
            const Json current = customer_id() ? Json(*customer_id()) : Json(nullptr);
            if (current != customer) return;  // another customer was chosen meanwhile: its own repricing follows
            for (const Json& answer : prices) {
                if (!answer["price"].is_number()) continue;
                // The line is found by product again, since lines may have been removed or moved
                // while the worker ran. An answer for quantity 2 is passed over when the line is
                // now at 3.
                for (size_t index = 0; index < m_order.lines().size(); ++index) {
                    const OrderLine& line = m_order.lines()[index];
                    // Only a line still at the quantity it was priced for; a later change brings its own price.
                    if (line.product_id == answer["product_id"].get<int64_t>() &&
                        std::abs(line.quantity - answer["quantity"].get<double>()) < 1e-9)
                        m_order.set_price(index, answer["price"].get<double>());
                }
            }
            refresh_order();
        },
        [this](const QString&) { --m_pricing_running; });
}

// Steps a line up or down for the table's buttons. An index that no longer exists is ignored.
void QuickOrdersView::change_line(size_t index, double delta) {
    if (index >= m_order.lines().size()) return;
    // Read before the change, because the line may be gone after it. From quantity 1 a step of -1
    // removes the line, change_quantity() returns false and no price is asked for.
    const int64_t product = m_order.lines()[index].product_id;
    if (m_order.change_quantity(index, delta)) reprice(product);
    refresh_order();
}

// Redraws the table, summary and figures from m_order. The rows are not updated by themselves, so
// a change to the order has to be followed by this call.
void QuickOrdersView::refresh_order() {
    if (!m_lines || !m_total) return;  // the footer is built after the lines
    const auto& lines = m_order.lines();
    m_lines->setRowCount(static_cast<int>(lines.size()));
    for (size_t index = 0; index < lines.size(); ++index) {
        const OrderLine& line = lines[index];
        const int row = static_cast<int>(index);
        auto cell = [this, row](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            m_lines->setItem(row, column, item);
        };
        cell(0, qs(line.name));
        cell(1, pair_text("الكمية: ", "Qty: ") + qs(quick_orders::quantity_text(line.quantity)));
        cell(2, money(line.unit_price));
        cell(3, money(line.total));
        // New buttons are made for each row on each refresh, because they capture the row's index;
        // setCellWidget() below replaces the old ones.
        auto* actions = new QWidget(m_lines);
        auto* buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(2, 0, 2, 0);
        struct Action {
            const char* name;
            const char* arabic;
            const char* english;
        };
        for (const Action& action : {Action{"line_decrease", "تنقيص", "Decrease"}, Action{"line_increase", "زيادة", "Increase"},
                                     Action{"line_edit", "تعديل", "Edit"}, Action{"line_delete", "حذف", "Delete"}}) {
            auto* button = new QPushButton(pair_text(action.arabic, action.english), actions);
            button->setObjectName(action.name);
            button->setFocusPolicy(Qt::NoFocus);
            buttons->addWidget(button);
            // A std::string, so that the comparisons in the handler look at the text and not at
            // pointers.
            const std::string name = action.name;
            // Queued: the table is rebuilt after the change, and this button goes with it.
            connect(button, &QPushButton::clicked, this, [this, index, name] {
                QMetaObject::invokeMethod(this, [this, index, name] {
                    // The index is from when the row was drawn and the call is queued, so
                    // change_line() and edit_line_quantity() check it once more.
                    if (name == "line_decrease") change_line(index, -1);
                    if (name == "line_increase") change_line(index, +1);
                    if (name == "line_edit") edit_line_quantity(index);
                    if (name == "line_delete") {
                        m_order.remove(index);
                        refresh_order();
                    }
                }, Qt::QueuedConnection);
            });
        }
        m_lines->setCellWidget(row, 4, actions);
    }
    QString summary = lines.empty() ? pair_text("لا توجد أصناف في الطلبية", "No items in order")
                                    : pair_text("عدد الأصناف: ", "Items: ") + QString::number(lines.size()) +
                                          pair_text(" | يمكنك تعديل الكمية من الأزرار", " | You can edit quantity using buttons");
    // Entry 0 is "No project" and an empty box gives -1, so a real project is above 0.
    if (m_project->currentIndex() > 0) summary += pair_text(" | المشروع: ", " | Project: ") + m_project->currentText();
    m_summary->setText(summary);
    // The same calculation with the same tax rate as in sale_arguments(), so the footer shows the
    // figures the invoice will carry.
    quick_orders::OrderFigures figures = m_order.figures(m_tax_rate);
    m_subtotal->setText(pair_text("المجموع: ", "Subtotal: ") + money(figures.subtotal));
    m_tax->setText(pair_text("الضريبة: ", "Tax: ") + money(figures.tax));
    m_total->setText(pair_text("الإجمالي: ", "Total: ") + money(figures.total));
}

void QuickOrdersView::say(const QString& text, SnackKind kind) {
    show_message_line(m_message, text, kind);
}

QString QuickOrdersView::money(double amount) const { return qs(devices::format_currency(amount, m_currency)); }

// Empties the order for the Clear button and after a sale. The customer, the search text and the
// quantity box are left as they are.
void QuickOrdersView::clear_order() {
    m_order.clear();
    m_notes->clear();
    m_project->setCurrentIndex(0);
    // Needed although the project box also triggers a refresh: it signals only when its index
    // changes, and it may already be at 0.
    refresh_order();
}

}  // namespace orvessa::ui
