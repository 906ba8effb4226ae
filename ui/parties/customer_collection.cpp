/*
 * Takes a payment from a customer and writes a receipt page for it. collect_from_customer checks
 * the permission, reads the currencies and banks, shows the money dialog and, once it is accepted,
 * has the store create the voucher. Each step starts in the callback of the one before, so the
 * customer, the opener and the saved callback are copied along. The page is written last, from the
 * voucher the store returned plus what was entered.
 */
#include "ui/parties/customer_collection.hpp"

#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/language.hpp"
#include "store/core/clock.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/hr/hr_report.hpp"
#include "ui/parties/money_dialog.hpp"
#include "ui/parties/party_list_model.hpp"
#include "ui/parties/party_list_screen.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

// Returns the path of the written report. The caller must have put currency_code, exchange_rate
// and notes into the voucher, as the rows read them from there. The date row shows the current
// day, not a date from the voucher.
std::string write_receipt_page(const Json& customer, const Json& voucher, const std::string& channel) {
    auto dash = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
    hr::ReportTable page;
    page.right_to_left = !i18n::is_english();
    page.store_name = "Orvessa POS";
    page.title = utf8(pair_text("سند قبض", "Receipt Voucher"));
    page.extracted_at = format_local(clock().now(), "%Y-%m-%d %H:%M:%S");
    page.headers = {utf8(pair_text("البيان", "Item")), utf8(pair_text("القيمة", "Value"))};
    page.rows = {
        {utf8(pair_text("رقم السند", "Voucher number")), dash(party_text(voucher, "voucher_number"))},
        {utf8(pair_text("العميل", "Customer")), dash(party_text(customer, "name"))},
        {utf8(pair_text("المبلغ", "Amount")),
         devices::format_number(party_number(voucher, "amount")) + " " + party_text(voucher, "currency_code")},
        {utf8(pair_text("طريقة الدفع", "Channel")), channel},
        {utf8(pair_text("الحساب البنكي", "Bank account")), dash(party_text(voucher, "bank_account_name"))},
        {utf8(pair_text("سعر الصرف", "Exchange rate")), devices::format_number(party_number(voucher, "exchange_rate"), 4)},
        {utf8(pair_text("رقم القيد", "Journal entry")), dash(party_text(voucher, "journal_entry_number"))},
        {utf8(pair_text("التاريخ", "Date")), today().substr(0, 10)},
        {utf8(pair_text("ملاحظات", "Notes")), dash(party_text(voucher, "notes"))}};
    return hr::write_report("receipt_voucher", hr::report_html(page)).string();
}

void collect_from_customer(BackofficeScreen* screen, bool may_collect, const Json& customer, PageOpener opener,
                           std::function<void()> saved) {
    // Refused before the currency and bank lists are read, so no dialog appears.
    if (!may_collect) {
        show_snack(screen, pair_text("⚠️ ليس لديك صلاحية تحصيل دفعات من العملاء", "⚠️ You may not collect payments from customers"),
                   SnackKind::Failure);
        return;
    }
    read_money_lists(screen, [screen, customer, opener, saved](const Json& currencies, const Json& banks) {
        std::string currency = party_text(customer, "preferred_currency");
        QString title = pair_text("تحصيل من: ", "Collect from: ") + qs(party_text(customer, "name"));
        QString balance = pair_text("الرصيد الحالي: ", "Current balance: ") + balance_text(party_number(customer, "balance"));
        // A customer without a preferred currency starts with "ILS".
        auto* dialog = new MoneyDialog(title, balance, currencies, currency.empty() ? "ILS" : currency,
                                       collection_channels(), banks, screen);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The input is copied out while the dialog still exists, because it deletes itself on
        // closing and the store's answer comes later. Using screen as the context ends the
        // connection when the screen is destroyed.
        QObject::connect(dialog, &QDialog::accepted, screen, [screen, dialog, customer, opener, saved] {
            MoneyInput input = dialog->input();
            const WindowContext& context = screen->context();
            Json kwargs = input.voucher_kwargs();
            kwargs["customer_id"] = customer["id"];
            // Without a signed-in user the voucher gets a null user_id.
            kwargs["user_id"] = context.current_user ? Json(context.current_user->id) : Json(nullptr);
            kwargs["branch_id"] = current_branch_id(context);
            screen->run_calls({{"create_receipt_voucher", Json::array(), kwargs}}, [screen, customer, input, opener, saved](const Json& results) {
                Json voucher = results[0];
                // Adds the entered values to the returned voucher for the receipt page; this
                // changes the local copy only.
                voucher["currency_code"] = input.currency_code;
                voucher["exchange_rate"] = input.exchange_rate;
                voucher["notes"] = input.notes;
                show_snack(screen, "✅ " + pair_text("تم حفظ سند القبض", "Receipt voucher saved") + " " +
                                       qs(party_text(voucher, "voucher_number")),
                           SnackKind::Success);
                // The voucher is already saved at this point. An error in writing or opening the
                // page is therefore only shown, and saved still runs afterwards so that the caller
                // can react to the new voucher.
                try {
                    std::string path = write_receipt_page(customer, voucher, input.channel);
                    screen->setProperty("last_receipt_page", qs(path));
                    if (opener) opener(path);
                } catch (const std::exception& error) {
                    show_snack(screen, qs(error.what()), SnackKind::Failure);
                }
                if (saved) saved();
            });
        });
        dialog->open();
    });
}

}  // namespace orvessa::ui
