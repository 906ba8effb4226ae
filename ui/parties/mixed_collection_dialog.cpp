/*
 * Collects several means of payment in one form and turns them into a single JSON object. Check
 * rows are added on demand to a table, and nothing is stored while the user types. Pressing the
 * collect button runs accept(), which reads every field, and either shows an error and keeps the
 * dialog open or fills m_collection and closes. The caller must therefore read collection() only
 * after the accepted signal; before that it is null.
 */
#include "ui/parties/mixed_collection_dialog.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "store/core/clock.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// The values are the table's column indexes, so their order must match the header labels set in
// the constructor, and their number the column count given there.
enum CheckColumn { kNumber, kBank, kDue, kAmount };

// An amount field's value: 0 when empty, none when unreadable or negative.
std::optional<double> amount_of(const QString& text) {
    // An empty field is a valid zero, which lets the user fill in only the means of payment that
    // were used.
    if (text.trimmed().isEmpty()) return 0.0;
    bool ok = false;
    double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

QString cell_text(const QTableWidget* table, int row, int column) {
    // A cell has no item until one is set, so a null item reads as empty text.
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

}  // namespace

MixedCollectionDialog::MixedCollectionDialog(const QString& customer_name, const Json& open_invoices, QWidget* parent)
    : QDialog(parent) {
    setObjectName("mixed_collection_dialog");
    setWindowTitle(pair_text("تحصيل مركب (كاش + شيكات)", "Mixed collection (cash + checks)") + " - " + customer_name);
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_invoice = new QComboBox(this);
    m_invoice->setObjectName("mixed_invoice");
    // The data 0 marks a collection on account; accept() tests for it to decide whether there is
    // an invoice reference. Being added first, this entry is also the default choice.
    m_invoice->addItem(pair_text("بدون فاتورة (على الحساب)", "No invoice (on account)"), QVariant::fromValue<qlonglong>(0));
    for (const Json& invoice : open_invoices)
        m_invoice->addItem(value_text(invoice.value("invoice_number", Json())) + " — " +
                               pair_text("المتبقي: ", "remaining: ") + value_text(invoice.value("remaining", Json()), 2),
                           QVariant::fromValue<qlonglong>(invoice.value("id", int64_t{0})));
    m_cash = new QLineEdit(this);
    m_cash->setObjectName("mixed_cash");
    m_card = new QLineEdit(this);
    m_card->setObjectName("mixed_card");
    m_notes = new QLineEdit(this);
    m_notes->setObjectName("mixed_notes");
    form->addRow(pair_text("الفاتورة", "Invoice"), m_invoice);
    form->addRow(pair_text("نقداً", "Cash"), m_cash);
    form->addRow(pair_text("بطاقة", "Card"), m_card);
    layout->addLayout(form);
    m_checks = new QTableWidget(0, 4, this);
    m_checks->setObjectName("mixed_checks");
    m_checks->setHorizontalHeaderLabels({pair_text("رقم الشيك", "Check number"), pair_text("البنك", "Bank"),
                                         pair_text("تاريخ الاستحقاق", "Due date"), pair_text("المبلغ", "Amount")});
    m_checks->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_checks->verticalHeader()->hide();
    layout->addWidget(m_checks, 1);
    auto* add = new QPushButton(pair_text("إضافة شيك", "Add a check"), this);
    add->setObjectName("mixed_add_check");
    layout->addWidget(add);
    auto* notes = new QFormLayout();
    notes->addRow(pair_text("ملاحظات", "Notes"), m_notes);
    layout->addLayout(notes);
    m_message = new QLabel(this);
    m_message->setObjectName("mixed_message");
    set_variant(m_message, "error");
    m_message->hide();
    layout->addWidget(m_message);
    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton(pair_text("تحصيل", "Collect"), QDialogButtonBox::AcceptRole);
    save->setObjectName("mixed_save");
    set_variant(save, "primary");
    buttons->addButton(pair_text("إلغاء", "Cancel"), QDialogButtonBox::RejectRole);
    // accept is virtual, so this connection reaches the override below and its checks, although it
    // names QDialog's method.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &MixedCollectionDialog::add_check_row);
    layout->addWidget(buttons);
}

void MixedCollectionDialog::add_check_row() {
    int row = m_checks->rowCount();
    m_checks->insertRow(row);
    // The items must exist before the next line, because item() returns null for a cell never
    // filled. The table takes ownership of them.
    for (int column = kNumber; column <= kAmount; ++column) m_checks->setItem(row, column, new QTableWidgetItem());
    m_checks->item(row, kDue)->setText(qs(today()));
}

// Validates and totals in one pass. Cash "100", an empty card field and two check rows, one of 50
// and one with no amount, give a total of 150 and one entry in checks.
void MixedCollectionDialog::accept() {
    std::optional<double> cash = amount_of(m_cash->text());
    std::optional<double> card = amount_of(m_card->text());
    Json checks = Json::array();
    // An unreadable amount anywhere refuses the whole collection, even when the other amounts are
    // fine; value_or(0) only lets the sum go on until that is reported.
    bool readable = cash && card;
    double total = cash.value_or(0) + card.value_or(0);
    for (int row = 0; row < m_checks->rowCount(); ++row) {
        std::optional<double> amount = amount_of(cell_text(m_checks, row, kAmount));
        if (!amount) readable = false;
        // Rows with an empty or zero amount are left out without an error, so a check row added by
        // mistake does not block the collection.
        if (!amount || *amount <= 0) continue;
        total += *amount;
        checks.push_back({{"check_number", utf8(cell_text(m_checks, row, kNumber))},
                          {"bank_name", utf8(cell_text(m_checks, row, kBank))},
                          {"due_date", utf8(cell_text(m_checks, row, kDue))},
                          {"amount", *amount}});
    }
    // Nothing has been written to m_collection at this point, so a refused attempt leaves it as it
    // was and the user can correct the fields and try again.
    if (!readable || !(total > 0)) {
        m_message->setText(pair_text("الرجاء إدخال مبلغ صحيح", "Please enter a valid amount"));
        m_message->show();
        return;
    }
    qlonglong invoice = m_invoice->currentData().toLongLong();
    // Both optionals hold a value here, since readable would be false otherwise.
    m_collection = {{"cash_amount", *cash},
                    {"card_amount", *card},
                    {"checks", checks},
                    {"reference_type", invoice ? "invoice" : "customer_collection"},
                    {"reference_id", invoice ? Json(invoice) : Json(nullptr)},
                    {"notes", m_notes->text().trimmed().isEmpty() ? Json(nullptr) : Json(utf8(m_notes->text().trimmed()))}};
    // Comes last because it emits accepted, whose handlers read collection() straight away.
    QDialog::accept();
}

}  // namespace orvessa::ui
