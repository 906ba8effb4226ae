/*
 * Lets a user return goods from one of a customer's invoices, sent to the store with refund method
 * "credit". invoices_in_activity picks the invoices out of the customer's activity, and the
 * constructor lists them in a combo box. load_invoice reads the chosen invoice and its returnable
 * lines into m_invoice and m_lines and shows one table row per line. save matches the typed
 * quantities to m_lines by row index, so the table and that array must stay in the same order; it
 * then sends create_return, emits returned and accepts the dialog.
 */
#include "ui/parties/quick_return_dialog.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "ui/common/backoffice_screen.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/parties/party_list_screen.hpp"
#include "ui/returns/return_figures.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {
namespace {

// The order matches the five header labels, and the table is created with that fixed number of
// columns.
enum Column { kProduct, kSold, kLeft, kPrice, kReturn };

}  // namespace

// Walks the activity from its last line to its first and keeps an invoice where it is met first.
// Sale lines for invoices 7, 9, 7 therefore give 7, then 9. The label comes from the notes of the
// line that was kept.
Json invoices_in_activity(const Json& activity) {
    Json invoices = Json::array();
    std::set<int64_t> seen;
    for (auto line = activity.rbegin(); line != activity.rend(); ++line) {
        if (party_text(*line, "transaction_type") != "sale" || party_text(*line, "reference_type") != "invoice") continue;
        const Json& id = (*line)["reference_id"];
        // insert reports false for an id already seen, which drops the repeat; ids that are not
        // integers are skipped before that.
        if (!id.is_number_integer() || !seen.insert(id.get<int64_t>()).second) continue;
        invoices.push_back({{"id", id}, {"number", party_text(*line, "notes")}});
    }
    return invoices;
}

QuickReturnDialog::QuickReturnDialog(BackofficeScreen* screen, const Json& customer, const Json& invoices)
    : QDialog(screen), m_screen(screen), m_customer(customer) {
    setObjectName("quick_return_dialog");
    setWindowTitle(pair_text("إرجاع سريع من العميل", "Quick return from customer") + " - " + qs(party_text(customer, "name")));
    resize(680, 460);
    auto* layout = new QVBoxLayout(this);
    m_invoices = new QComboBox(this);
    m_invoices->setObjectName("quick_return_invoice");
    // The id is stored as item data, so load_invoice does not have to take it from the label.
    for (const Json& invoice : invoices)
        m_invoices->addItem(pair_text("فاتورة #", "Invoice #") + value_text(invoice["id"]) + "  " + qs(party_text(invoice, "number")),
                            QVariant::fromValue<qlonglong>(invoice["id"].get<int64_t>()));
    layout->addWidget(m_invoices);
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName("quick_return_lines");
    m_table->setHorizontalHeaderLabels({pair_text("المنتج", "Product"), pair_text("المباع", "Sold"),
                                        pair_text("المتبقي للإرجاع", "Left to return"), pair_text("السعر", "Price"),
                                        pair_text("كمية الإرجاع", "Return quantity")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table, 1);
    m_message = new QLabel(this);
    m_message->setObjectName("quick_return_message");
    set_variant(m_message, "warning_text");
    m_message->hide();
    layout->addWidget(m_message);
    auto* buttons = new QDialogButtonBox(this);
    auto* save_button = buttons->addButton(pair_text("إنشاء المرتجع", "Create return"), QDialogButtonBox::AcceptRole);
    save_button->setObjectName("quick_return_save");
    set_variant(save_button, "primary");
    buttons->addButton(pair_text("إلغاء", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QuickReturnDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the box is filled, because adding the first item already changes the
    // current index. Building the dialog therefore loads nothing, and load_invoice has to be
    // called for the invoice selected at the start.
    connect(m_invoices, &QComboBox::currentIndexChanged, this, &QuickReturnDialog::load_invoice);
    layout->addWidget(buttons);
}

void QuickReturnDialog::load_invoice() {
    // The old rows go before the request is sent, so save finds no quantities of the previous
    // invoice while the answer is pending.
    m_table->setRowCount(0);
    if (m_invoices->currentIndex() < 0) return;
    Json id = m_invoices->currentData().toLongLong();
    // Per sold line: what is left of it and what was paid for it, as the store counts them.
    m_screen->run_calls({{"get_invoice_by_id", Json::array({id}), {}},
                         {"get_returnable_lines", Json::array({id}), {}}},
                        [this](const Json& results) {
                            m_invoice = results[0];
                            // An answer that is not an array becomes an empty one, which leaves
                            // the table without rows.
                            m_lines = results[1].is_array() ? results[1] : Json::array();
                            m_table->setRowCount(static_cast<int>(m_lines.size()));
                            // Row r shows m_lines[r]; save depends on this, so rows must not be
                            // sorted, skipped or added on their own.
                            for (int r = 0; r < static_cast<int>(m_lines.size()); ++r) {
                                const Json& line = m_lines[static_cast<size_t>(r)];
                                // The unit is added only to a known name, as in "Milk - Box"; a
                                // line without a name shows its product number instead.
                                std::string name = party_text(line, "product_name");
                                if (!name.empty() && !party_text(line, "unit_name").empty())
                                    name += " - " + party_text(line, "unit_name");
                                auto fixed = [](const QString& text) {
                                    auto* item = new QTableWidgetItem(text);
                                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                                    return item;
                                };
                                m_table->setItem(r, kProduct, fixed(name.empty() ? pair_text("منتج #", "Product #") +
                                                                                       value_text(line["product_id"])
                                                                                 : qs(name)));
                                m_table->setItem(r, kSold, fixed(value_text(line["quantity"])));
                                m_table->setItem(r, kLeft, fixed(value_text(line.value("left_units", Json()))));
                                m_table->setItem(r, kPrice, fixed(value_text(line.value("paid_unit_price", Json()), 2)));
                                // This is the one column made without the read-only flag, and 0 is
                                // the starting quantity.
                                m_table->setItem(r, kReturn, new QTableWidgetItem("0"));
                            }
                        });
}

// Turns each table row into a choice, then sends the resulting items as a single return.
void QuickReturnDialog::save() {
    std::vector<ReturnLineChoice> choices;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const Json& line = m_lines[static_cast<size_t>(r)];
        ReturnLineChoice choice;
        choice.product_id = line.value("product_id", int64_t{0});
        choice.invoice_item_id = line.value("invoice_item_id", int64_t{0});
        choice.sold = party_number(line, "left_units");  // a line gives back at most what is left of it
        choice.unit_price = party_number(line, "paid_unit_price");
        // The quantity is passed on as typed; this method does not parse it.
        choice.quantity_text = utf8(m_table->item(r, kReturn)->text());
        // The table has no tick boxes, so each line is passed as ticked and the user's choice lies
        // in the quantity text.
        choice.ticked = true;
        choices.push_back(choice);
    }
    Json items = return_items(choices);
    // m_invoice is not an object until an invoice has been read, and the lookups below need one.
    // Both cases show the same message and keep the dialog open.
    if (items.empty() || !m_invoice.is_object()) {
        m_message->setText(pair_text("اختر كمية إرجاع واحدة على الأقل.", "Choose at least one quantity to return."));
        m_message->show();
        return;
    }
    // The total is worked out from the same choices as the items, with the invoice's own tax rate,
    // or 0 if it has none.
    ReturnFigures figures = return_figures(choices, party_number(m_invoice, "tax_rate"));
    std::string currency = party_text(m_invoice, "currency_code");
    // The return uses the invoice's currency and rate. An empty currency is sent as ILS, and a
    // missing, zero or negative rate as 1.0, so a stored 3.5 stays 3.5 and a 0 becomes 1.0.
    double rate = party_number(m_invoice, "exchange_rate");
    const WindowContext& context = m_screen->context();
    Json kwargs = {{"invoice_id", m_invoice["id"]},
                   {"branch_id", current_branch_id(context)},
                   {"user_id", context.current_user ? Json(context.current_user->id) : Json(nullptr)},
                   {"customer_id", m_customer["id"]},
                   {"items", items},
                   {"total", figures.gross},
                   {"refund_method", "credit"},
                   {"reason", "إرجاع سريع من شاشة العميل"},
                   {"currency_code", currency.empty() ? "ILS" : currency},
                   {"exchange_rate", rate > 0 ? rate : 1.0}};
    m_screen->run_calls({{"create_return", Json::array(), kwargs}}, [this](const Json& results) {
        // The second element of the answer must be a string, as get throws otherwise. It is
        // emitted before accept, so listeners hear of the return while the dialog is still open.
        emit returned(qs(results[0][1].get<std::string>()));
        accept();
    });
}

}  // namespace orvessa::ui
