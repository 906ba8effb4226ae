/*
 * Takes a purchase from the keyboard: a search finds a product, Enter moves on to quantity and
 * cost, and another Enter adds the line and returns to the search. The two steps are pages of one
 * stack, and eventFilter drives them by calling pick and confirm. Lines gather in m_cart, and
 * show_lines redraws the table and totals after each change to the cart or the paid amount. save
 * turns the cart into a submission for the owning PurchasesView, which also supplies the
 * suppliers, the rate and the store calls.
 */
#include "ui/purchases/fast_purchase_dialog.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "ui/purchases/purchase_values.hpp"
#include "ui/purchases/purchases_view.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
// Builds everything before connecting signals, because show_lines at the end reads the paid field
// and writes to the table and both total labels.
FastPurchaseDialog::FastPurchaseDialog(PurchasesView* view) : QDialog(view), m_view(view) {
    setObjectName("fast_purchase_dialog");
    setWindowTitle(pair_text("إدخال مشتريات سريع", "Quick purchase entry"));
    setModal(true);
    resize(760, 620);
    auto* layout = new QVBoxLayout(this);
    m_supplier = new QComboBox(this);
    m_supplier->setObjectName("fast_supplier");
    // Id 0 stands for no choice; save() refuses it.
    m_supplier->addItem(pair_text("اختر المورد", "Select a supplier"), QVariant::fromValue<qlonglong>(0));
    for (const Json& supplier : view->suppliers())
        m_supplier->addItem(qs(row_text(supplier, "name")), QVariant::fromValue<qlonglong>(supplier.value("id", int64_t{0})));
    // Starts with the supplier already chosen in the view. A result of -1 means it isn't listed
    // and 0 is the placeholder, so only higher positions change the selection.
    if (int found = m_supplier->findData(QVariant::fromValue<qlonglong>(view->supplier_id())); found > 0)
        m_supplier->setCurrentIndex(found);
    layout->addWidget(m_supplier);

    m_entry = new QStackedWidget(this);
    auto* searching = new QWidget(m_entry);
    auto* search_layout = new QVBoxLayout(searching);
    m_search = new QLineEdit(searching);
    m_search->setObjectName("fast_search");
    m_search->setPlaceholderText(pair_text("بحث عن منتج (Keyboard)...", "Search a product (keyboard)..."));
    m_list = new QListWidget(searching);
    m_list->setObjectName("fast_results");
    search_layout->addWidget(m_search);
    search_layout->addWidget(m_list);
    auto* entering = new QWidget(m_entry);
    auto* entry_layout = new QVBoxLayout(entering);
    m_picked_name = new QLabel(entering);
    m_picked_name->setObjectName("fast_picked");
    entry_layout->addWidget(m_picked_name);
    auto* fields = new QHBoxLayout();
    m_quantity = new QLineEdit("1", entering);
    m_quantity->setObjectName("fast_quantity");
    m_cost = new QLineEdit(entering);
    m_cost->setObjectName("fast_cost");
    fields->addWidget(new QLabel(pair_text("الكمية", "Quantity"), entering));
    fields->addWidget(m_quantity);
    fields->addWidget(new QLabel(pair_text("سعر التكلفة", "Cost price"), entering));
    fields->addWidget(m_cost);
    auto* add = new QPushButton(pair_text("إضافة (Enter)", "Add (Enter)"), entering);
    add->setObjectName("fast_add");
    auto* cancel = new QPushButton(pair_text("إلغاء", "Cancel"), entering);
    fields->addWidget(add);
    fields->addWidget(cancel);
    entry_layout->addLayout(fields);
    // The order of these two calls sets the page numbers used elsewhere: 0 is the search, 1 is
    // quantity and cost.
    m_entry->addWidget(searching);
    m_entry->addWidget(entering);
    layout->addWidget(m_entry);

    m_message = new QLabel(this);
    m_message->setObjectName("fast_message");
    set_variant(m_message, "error");
    m_message->hide();
    layout->addWidget(m_message);
    layout->addWidget(new QLabel(pair_text("قائمة المشتريات الحالية:", "Current purchase list:"), this));
    m_lines = new QTableWidget(0, 4, this);
    m_lines->setObjectName("fast_lines");
    m_lines->verticalHeader()->hide();
    m_lines->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_lines, 1);
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(new QLabel(pair_text("المبلغ المدفوع", "Paid amount"), this));
    m_paid = new QLineEdit("0", this);
    m_paid->setObjectName("fast_paid");
    bottom->addWidget(m_paid);
    m_remaining = new QLabel(this);
    m_remaining->setObjectName("fast_remaining");
    bottom->addWidget(m_remaining, 1);
    m_total = new QLabel(this);
    m_total->setObjectName("fast_total");
    set_variant(m_total, "figure");
    bottom->addWidget(m_total);
    auto* save_button = new QPushButton(pair_text("حفظ فاتورة الشراء", "Save purchase"), this);
    save_button->setObjectName("fast_save");
    set_variant(save_button, "primary");
    bottom->addWidget(save_button);
    layout->addLayout(bottom);

    // These three fields pass their key presses through eventFilter first, which keeps Enter from
    // reaching the dialog and pressing its default button.
    m_search->installEventFilter(this);
    m_quantity->installEventFilter(this);
    m_cost->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &FastPurchaseDialog::search);
    connect(m_list, &QListWidget::itemActivated, this, [this] { pick(); });
    connect(add, &QPushButton::clicked, this, &FastPurchaseDialog::confirm);
    // Goes back to the search without touching the cart. The typed values can stay, since pick()
    // overwrites them for the next product.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_entry->setCurrentIndex(0);
        m_search->setFocus();
    });
    // The remaining debt depends on the paid amount and is computed in show_lines, so each edit
    // redraws.
    connect(m_paid, &QLineEdit::textChanged, this, [this] { show_lines(); });
    connect(save_button, &QPushButton::clicked, this, &FastPurchaseDialog::save);
    show_lines();
    m_search->setFocus();
}

// Runs on every change of the search text, so several calls may be waiting at once. Each takes the
// next number, and only the answer matching the latest is used: after typing two letters, answer 1
// is dropped and answer 2 fills the list.
void FastPurchaseDialog::search(const QString& text) {
    const unsigned generation = ++m_generation;
    m_view->run_calls({{"get_all_products", Json::array(), {{"search_text", utf8(text.trimmed())}, {"limit", 10}}}},
                      [this, generation](const Json& results) {
                          if (generation != m_generation) return;  // an older search answered late
                          // m_results and the list are replaced together and in the same order,
                          // because pick() uses the list's row as an index into m_results.
                          m_results = results[0];
                          m_list->clear();
                          for (const Json& product : m_results)
                              m_list->addItem(qs(row_text(product, "name")) + "  —  " + pair_text("مخزون: ", "Stock: ") +
                                              QString::number(static_cast<long long>(std::floor(row_number(product, "stock_qty")))) +
                                              " | " + pair_text("آخر تكلفة: ", "Last cost: ") + price_text(row_number(product, "cost_price")));
                          // Highlights the first match so that Enter can pick it without an arrow
                          // key.
                          if (m_list->count()) m_list->setCurrentRow(0);
                      });
}

int FastPurchaseDialog::highlighted() const { return m_list->currentRow(); }

// Moves through the list in a circle. With 5 results, one step up from row 0 gives (0 - 1 + 5) % 5
// = 4, and one step down from row 4 gives 0. Adding count keeps the sum from going negative for
// single steps.
void FastPurchaseDialog::move_highlight(int step) {
    int count = m_list->count();
    if (count == 0) return;
    int row = m_list->currentRow();
    // With nothing highlighted the row is -1, and either direction then starts at the first
    // result.
    row = row < 0 ? 0 : (row + step + count) % count;
    m_list->setCurrentRow(row);
}

// Moves from the search to the quantity page with the highlighted product. Without results it does
// nothing, so Enter on an empty list stays in the search.
void FastPurchaseDialog::pick() {
    if (m_results.empty()) return;
    int row = std::max(0, highlighted());
    // No highlight counts as row 0, and a row past the end is brought back to the last result. The
    // empty check above is needed for this, as the upper limit would otherwise be -1.
    m_picked = m_results[static_cast<size_t>(std::min<int>(row, static_cast<int>(m_results.size()) - 1))];
    m_picked_name->setText(pair_text("إدخال الكمية والسعر لـ: ", "Quantity and price for: ") + qs(row_text(m_picked, "name")));
    m_quantity->setText("1");
    // Suggests the product's stored cost, which the user can accept with Enter or overwrite.
    m_cost->setText(price_text(row_number(m_picked, "cost_price")));
    m_entry->setCurrentIndex(1);
    m_quantity->setFocus();
    // With the 1 selected, typing a quantity replaces it.
    m_quantity->selectAll();
}

// Adds the picked product to the cart and returns to the search, ready for the next one. On
// unreadable input it leaves the page and the typed text as they are.
void FastPurchaseDialog::confirm() {
    std::optional<double> quantity = typed_number(m_quantity->text());
    std::optional<double> cost = typed_number(m_cost->text());
    // Both fields must parse as numbers and the quantity must be above zero. A cost of 0 is
    // accepted.
    if (!quantity || !cost || !(*quantity > 0)) {
        m_message->setText(pair_text("⚠️ قيم غير صالحة", "⚠️ Invalid values"));
        m_message->show();
        return;
    }
    m_message->hide();
    // The same product again adds its quantity and takes the new cost for all its units.
    m_cart.add(m_picked, {}, *quantity, 0, *cost);
    m_entry->setCurrentIndex(0);
    // Clearing text that was typed fires textChanged, which starts a new search with an empty
    // term.
    m_search->clear();
    m_search->setFocus();
    show_lines();
}

// Redraws every line, not just the changed one, because each remove button holds its line's
// position and those positions shift when a line goes.
void FastPurchaseDialog::show_lines() {
    const auto& lines = m_cart.lines();
    m_lines->setRowCount(static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        const PurchaseLine& line = lines[i];
        const int row = static_cast<int>(i);
        m_lines->setItem(row, 0, new QTableWidgetItem(qs(line.name)));
        m_lines->setItem(row, 1, new QTableWidgetItem(QString::number(static_cast<long long>(std::floor(line.quantity))) +
                                                      " × " + price_text(line.unit_price)));
        m_lines->setItem(row, 2, new QTableWidgetItem(price_text(line.total())));
        auto* remove = new QPushButton("✕");
        remove->setObjectName("fast_remove");
        connect(remove, &QPushButton::clicked, this, [this, i] {
            m_cart.remove(i);
            show_lines();
        });
        m_lines->setCellWidget(row, 3, remove);
    }
    double total = m_cart.subtotal(m_view->rate());
    // Text that isn't a number counts as nothing paid, here and in save().
    double paid = typed_number(m_paid->text()).value_or(0);
    // Never shows a negative debt: 100 with 30 paid leaves 70, and 100 with 120 paid leaves 0.
    m_remaining->setText(pair_text("المتبقي كدين: ", "Left as debt: ") + price_text(std::max(0.0, total - paid)));
    m_total->setText(pair_text("الإجمالي: ", "Total: ") + price_text(total));
}

// Checks the supplier, then the cart, and stops at the first problem with a message. Only then is
// the submission built.
void FastPurchaseDialog::save() {
    int64_t supplier = m_supplier->currentData().toLongLong();
    if (supplier == 0) {
        m_view->say(pair_text("⚠️ يرجى اختيار المورد أولاً", "⚠️ Please select the supplier first"), SnackKind::Warning);
        return;
    }
    if (m_cart.empty()) {
        m_view->say(pair_text("⚠️ السلة فارغة، يرجى إضافة منتجات", "⚠️ The list is empty, please add products"),
                    SnackKind::Warning);
        return;
    }
    PurchaseSubmission submission;
    submission.supplier_id = supplier;
    // Items and total are converted with the same rate from the view, so they agree with each
    // other and with the total shown.
    submission.items = m_cart.items(m_view->rate());
    submission.total = m_cart.subtotal(m_view->rate());
    submission.paid = typed_number(m_paid->text()).value_or(0);
    // Any paid amount above zero makes it cash, even a part payment: 30 of 100 is sent as cash
    // with paid set to 30, while 0 is sent as credit.
    submission.method = submission.paid > 0 ? "cash" : "credit";
    // On success the view reloads its products, reports the number and the dialog closes. On
    // failure the dialog stays open with its cart and shows the reason, so the user can try again.
    m_view->submit(std::move(submission),
                   [this](const std::string& number) {
                       m_view->load_products(false);
                       m_view->say(pair_text("✅ تم حفظ فاتورة المشتريات رقم ", "✅ Purchase saved: ") + qs(number),
                                   SnackKind::Success);
                       accept();
                   },
                   [this](const QString& message) {
                       m_message->setText(pair_text("❌ فشل الحفظ: ", "❌ Save failed: ") + message);
                       m_message->show();
                   });
}

// Returning true consumes the key; anything not handled goes on to QDialog, so ordinary typing
// works as usual.
bool FastPurchaseDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_search) {
        switch (key->key()) {
            // The arrows move the highlight in the list while the focus stays in the search field,
            // so the user can go on typing.
            case Qt::Key_Down: move_highlight(+1); return true;
            case Qt::Key_Up: move_highlight(-1); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter: pick(); return true;
            default: break;
        }
    } else if (watched == m_quantity && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // Enter in the quantity only moves to the cost; the line is added by Enter there.
        m_cost->setFocus();
        m_cost->selectAll();
        return true;
    } else if (watched == m_cost && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        confirm();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace orvessa::ui
