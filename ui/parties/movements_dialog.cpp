/*
 * Shows one customer's movements between two dates in a read-only table, and opens the item lines
 * behind a movement that refers to an invoice or a return. The constructor only builds the widgets
 * and sets the default range; rows are read when load runs, from the Show button or from a caller.
 * load sends the customer and both dates through the screen's run_calls, and the answer goes to
 * fill, which rebuilds the table. The button fill puts on rows with a document leads to
 * show_document, which makes its own call and shows the lines in a child dialog.
 */
#include "ui/parties/movements_dialog.hpp"

#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// The order here is the order on screen and has to match the header labels set in the constructor.
// kColumns stays last so that its value is the number of columns, 6.
enum Column { kDate, kType, kAmount, kCurrency, kNotes, kDocument, kColumns };

// A missing key and a null both give an empty string. A string comes back without quotes and other
// values as their JSON text, so a numeric product_id of 12 reads as "12".
std::string text_of(const Json& row, const char* key) {
    auto found = row.find(key);
    if (found == row.end() || found->is_null()) return {};
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// A new QTableWidgetItem is editable by default, so the flag is taken off here. The table owns the
// item once setItem has been called with it.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

QString movement_type_text(const std::string& type) {
    if (type == "sale") return pair_text("فاتورة", "Invoice");
    if (type == "payment") return pair_text("دفعة", "Payment");
    if (type == "return") return pair_text("مرتجع", "Return");
    if (type == "opening_balance") return pair_text("رصيد افتتاحي", "Opening balance");
    if (type == "debt") return pair_text("دين مضاف", "Added debt");
    if (type == "debit") return pair_text("دين", "Debit");
    return qs(type);
}

MovementsDialog::MovementsDialog(BackofficeScreen* screen, int64_t customer_id, const std::string& name)
    : QDialog(screen), m_screen(screen), m_customer_id(customer_id) {
    setObjectName("movements_dialog");
    setWindowTitle(pair_text("حركات العميل", "Customer movements") + " - " + qs(name));
    resize(860, 520);
    auto* layout = new QVBoxLayout(this);
    auto* range = new QHBoxLayout();
    // The default range is the month up to today. addMonths keeps to a valid day, so 31 March
    // gives a start on the last day of February.
    QDate today_date = QDate::fromString(qs(today()), "yyyy-MM-dd");
    m_from = new QDateEdit(today_date.addMonths(-1), this);
    m_from->setObjectName("movements_from");
    m_to = new QDateEdit(today_date, this);
    m_to->setObjectName("movements_to");
    range->addWidget(new QLabel(pair_text("من", "From"), this));
    range->addWidget(m_from);
    range->addWidget(new QLabel(pair_text("إلى", "To"), this));
    range->addWidget(m_to);
    for (QDateEdit* field : {m_from, m_to}) {
        field->setDisplayFormat("yyyy-MM-dd");
        field->setCalendarPopup(true);
    }
    auto* show = new QPushButton(pair_text("عرض", "Show"), this);
    show->setObjectName("movements_show");
    range->addWidget(show);
    range->addStretch(1);
    layout->addLayout(range);
    m_table = make_table(this, "movements_table");
    m_table->setColumnCount(kColumns);
    m_table->setHorizontalHeaderLabels({pair_text("التاريخ", "Date"), pair_text("النوع", "Type"),
                                        pair_text("المبلغ", "Amount"), pair_text("العملة", "Currency"),
                                        pair_text("ملاحظات", "Notes"), pair_text("المستند", "Document")});
    layout->addWidget(m_table, 1);
    connect(show, &QPushButton::clicked, this, &MovementsDialog::load);
}

void MovementsDialog::load() {
    // The arguments are positional: customer, first day, last day.
    Json args = Json::array({m_customer_id, utf8(m_from->date().toString("yyyy-MM-dd")),
                             utf8(m_to->date().toString("yyyy-MM-dd"))});
    m_screen->run_calls({{"get_customer_activity", args, {}}}, [this](const Json& results) { fill(results[0]); });
}

void MovementsDialog::fill(const Json& rows) {
    // Going through zero rows drops the old items and buttons. Without it a row could keep the
    // button of an earlier result, since setCellWidget is called only for rows that have a
    // document.
    m_table->setRowCount(0);
    m_table->setRowCount(static_cast<int>(rows.size()));
    int r = 0;
    for (const Json& row : rows) {
        // The first 16 characters of a "YYYY-MM-DD HH:MM:SS" text leave out the seconds; a shorter
        // or empty text is kept whole.
        m_table->setItem(r, kDate, cell(qs(text_of(row, "created_at").substr(0, 16))));
        m_table->setItem(r, kType, cell(movement_type_text(text_of(row, "transaction_type"))));
        m_table->setItem(r, kAmount, cell(value_text(row.value("amount", Json()), 2)));
        m_table->setItem(r, kCurrency, cell(qs(text_of(row, "currency_code"))));
        m_table->setItem(r, kNotes, cell(qs(text_of(row, "notes"))));
        std::string reference = text_of(row, "reference_type");
        const Json& id = row.value("reference_id", Json());
        // Other reference types, or an id that is null or not an integer, leave the Document cell
        // empty.
        if ((reference == "invoice" || reference == "return") && id.is_number_integer()) {
            auto* open = new QPushButton(pair_text("عرض الأصناف", "Show items"));
            open->setObjectName("movement_document");
            int64_t reference_id = id.get<int64_t>();
            // The type and id are captured by value, because the click comes after fill has
            // returned and the row may be gone by then.
            connect(open, &QPushButton::clicked, this, [this, reference, reference_id] { show_document(reference, reference_id); });
            m_table->setCellWidget(r, kDocument, open);
        }
        ++r;
    }
}

void MovementsDialog::show_document(const std::string& reference_type, int64_t reference_id) {
    // Any type other than "invoice" is handled as a return, so callers must pass one of the two;
    // fill checks this before it makes the button.
    const bool invoice = reference_type == "invoice";
    m_screen->run_calls(
        {{invoice ? "get_invoice_items" : "get_return_items", Json::array({reference_id}), {}}},
        [this, invoice, reference_id](const Json& results) {
            auto* lines = new QDialog(this);
            lines->setObjectName("document_items");
            // Each call builds a new dialog. As a child of this one it would otherwise stay in
            // memory, hidden, until this one is destroyed.
            lines->setAttribute(Qt::WA_DeleteOnClose);
            lines->setWindowTitle((invoice ? pair_text("تفاصيل الفاتورة #", "Invoice details #")
                                           : pair_text("تفاصيل المرتجع #", "Return details #")) +
                                  QString::number(reference_id));
            lines->resize(560, 360);
            auto* layout = new QVBoxLayout(lines);
            QTableWidget* table = make_table(lines, "document_items_table");
            table->setColumnCount(4);
            table->setHorizontalHeaderLabels({pair_text("المنتج", "Product"), pair_text("الكمية", "Quantity"),
                                              pair_text("السعر", "Price"), pair_text("الإجمالي", "Total")});
            const Json& rows = results[0];
            table->setRowCount(static_cast<int>(rows.size()));
            int r = 0;
            for (const Json& row : rows) {
                // The name falls back from product_name to name and then to a numbered label, so a
                // line with neither and product_id 12 shows as "Product #12".
                std::string name = text_of(row, "product_name");
                if (name.empty()) name = text_of(row, "name");
                QString product = name.empty() ? pair_text("منتج #", "Product #") + qs(text_of(row, "product_id")) : qs(name);
                table->setItem(r, 0, cell(product));
                table->setItem(r, 1, cell(value_text(row.value("quantity", Json()))));
                table->setItem(r, 2, cell(value_text(row.value("unit_price", Json()), 2)));
                table->setItem(r, 3, cell(value_text(row.value("total", Json()), 2)));
                ++r;
            }
            layout->addWidget(table);
            // open() returns at once, so this callback ends while the dialog is still showing;
            // that is why the dialog lives on the heap.
            lines->open();
        });
}

}  // namespace orvessa::ui
