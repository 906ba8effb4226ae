/*
 * Adds the supplier buttons to the shared party list and handles the two money movements, a
 * payment and a due entered by hand. Both run through move_money(), which goes from the selected
 * supplier to the right, the currency and bank lists, the dialog and at last the store call.
 * Nothing is sent to the store for saving until the dialog is accepted. After a successful call
 * the list is reloaded so that the balances follow.
 */
#include "ui/parties/suppliers_view.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "ui/parties/money_dialog.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

SuppliersView::SuppliersView(const ScreenArgs& args)
    : PartyListScreen(args, "screen_suppliers", PartyListModel::Kind::Suppliers) {
    QPushButton* add = row_button(header_row(), "suppliers_add", "إضافة مورد", "Add supplier", "primary");
    QHBoxLayout* actions = action_row();
    QPushButton* statement = row_button(actions, "suppliers_statement", "كشف حساب", "Statement", "");
    QPushButton* pay_button = row_button(actions, "suppliers_pay", "دفع للمورد", "Pay supplier", "primary");
    QPushButton* due = row_button(actions, "suppliers_add_due", "إضافة مستحق", "Add due", "");
    QPushButton* edit_button = row_button(actions, "suppliers_edit", "تعديل", "Edit", "");
    QPushButton* remove = row_button(actions, "suppliers_deactivate", "حذف", "Delete", "danger");
    actions->addStretch(1);
    connect(add, &QPushButton::clicked, this, [this] { show_add_dialog(); });
    connect(statement, &QPushButton::clicked, this, &SuppliersView::show_statement);
    connect(pay_button, &QPushButton::clicked, this, &SuppliersView::pay);
    connect(due, &QPushButton::clicked, this, &SuppliersView::add_due);
    connect(edit_button, &QPushButton::clicked, this, &SuppliersView::edit);
    connect(remove, &QPushButton::clicked, this, &SuppliersView::deactivate);
    // move_money() checks this right through may(), so the name must be the same in both places.
    load_rights({"suppliers_manage"}, [] {});
    model()->set_search({});
}

void SuppliersView::pay() { move_money(true); }
void SuppliersView::add_due() { move_money(false); }

// With no supplier selected it returns silently. A missing right is reported before the lists are
// read, so nobody fills in a form that would be refused.
void SuppliersView::move_money(bool paying) {
    std::optional<Json> supplier = selected();
    if (!supplier) return;
    if (!may("suppliers_manage")) {
        say(pair_text("⚠️ ليس لديك صلاحية إدارة الموردين", "⚠️ You may not manage suppliers"), SnackKind::Failure);
        return;
    }
    // The supplier is captured by value, so the movement stays with the one chosen at the click
    // even if the selection changes while the lists load or the dialog is open.
    read_money_lists(this, [this, paying, supplier = *supplier](const Json& currencies, const Json& banks) {
        QString title = (paying ? pair_text("دفع للمورد: ", "Pay supplier: ") : pair_text("إضافة مستحق للمورد: ", "Add due to: ")) +
                        qs(party_text(supplier, "name"));
        QString balance = pair_text("المستحق للمورد: ", "Owed to the supplier: ") +
                          balance_text(party_number(supplier, "balance"));
        // Channels are offered just for a payment. A due is a ledger entry with no money changing
        // hands, so it gets an empty list.
        auto* dialog = new MoneyDialog(title, balance, currencies, context().currency,
                                       paying ? payment_channels() : std::vector<MoneyChannel>{}, banks, this);
        // open() returns at once, so the dialog lives on the heap and deletes itself when closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The input is copied out of the dialog here, because the store's callback may run after
        // the dialog is gone.
        connect(dialog, &QDialog::accepted, this, [this, dialog, supplier, paying] {
            MoneyInput input = dialog->input();
            StoreCall call;
            // A payment takes its arguments from the input's voucher_kwargs() and adds the current
            // branch; a due lists its own fields and sends no branch. Empty notes go as null, not
            // as an empty string.
            if (paying) {
                call = {"create_payment_voucher", Json::array(), input.voucher_kwargs()};
                call.kwargs["branch_id"] = current_branch_id(context());
            } else {
                call = {"add_supplier_transaction",
                        Json::array(),
                        {{"transaction_type", "due"},
                         {"amount", input.amount},
                         {"notes", input.notes.empty() ? Json(nullptr) : Json(input.notes)},
                         {"currency_code", input.currency_code},
                         {"exchange_rate", input.exchange_rate}}};
            }
            // Common to both calls. The supplier row must hold an "id", since this reads a const
            // object without checking that the key exists.
            call.kwargs["supplier_id"] = supplier["id"];
            call.kwargs["user_id"] = user_id();
            // A payment is confirmed with the voucher number the store returned, a due with the
            // amount and currency that were typed.
            run_calls({call}, [this, paying, input](const Json& results) {
                QString done = paying ? pair_text("✅ تم حفظ سند الصرف ", "✅ Payment voucher saved ") +
                                            qs(party_text(results[0], "voucher_number"))
                                      : pair_text("✅ تم إضافة مستحق بقيمة ", "✅ Due added: ") +
                                            qs(devices::format_number(input.amount)) + " " + qs(input.currency_code);
                say(done, SnackKind::Success);
                model()->reload();
            });
        });
        dialog->open();
    });
}

}  // namespace orvessa::ui
