/*
 * Puts the customer buttons on the list screen and carries out what they ask for the selected row.
 * Mixed collection and adding a debt follow one path: copy the selected customer, read lists from
 * the store, open a dialog from the callback, and on acceptance send a second store call whose
 * callback shows a message and reloads the model. Plain collection hands the whole job to
 * collect_from_customer and only supplies the reload. The export works on the full customer list
 * and ignores the selection. The country code read while the screen is built decides both whether
 * the reminder button is enabled and which number the reminder goes to.
 */
#include "ui/parties/customers_view.hpp"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/language.hpp"
#include "ui/accounting/report_export.hpp"
#include "ui/parties/customer_collection.hpp"
#include "ui/parties/mixed_collection_dialog.hpp"
#include "ui/parties/money_dialog.hpp"
#include "ui/parties/movements_dialog.hpp"
#include "ui/parties/quick_return_dialog.hpp"
#include "ui/parties/whatsapp_reminder.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {
namespace {

// The currency a customer's dialogs and reminder start from: the preferred one, or ILS when the
// row has none, so callers never handle an empty code.
std::string currency_of(const Json& customer) {
    std::string code = party_text(customer, "preferred_currency");
    return code.empty() ? "ILS" : code;
}

QString balance_line(const Json& party) {
    return pair_text("الرصيد الحالي: ", "Current balance: ") + balance_text(party_number(party, "balance"));
}

}  // namespace

CustomersView::CustomersView(const ScreenArgs& args)
    : PartyListScreen(args, "screen_customers", PartyListModel::Kind::Customers) {
    // Both hooks are plain members read at the moment of use, so replacing them after construction
    // takes effect on the next reminder or export.
    url_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    choose_path = [this](const QString& proposed) { return ask_save_path(this, proposed); };
    QPushButton* excel = row_button(header_row(), "customers_excel", "تصدير Excel", "Export Excel", "");
    QPushButton* pdf = row_button(header_row(), "customers_pdf", "تصدير PDF", "Export PDF", "");
    QPushButton* add = row_button(header_row(), "customers_add", "إضافة عميل", "Add customer", "primary");
    QHBoxLayout* actions = action_row();
    QPushButton* movements = row_button(actions, "customers_movements", "الحركات", "Movements", "");
    QPushButton* statement = row_button(actions, "customers_statement", "كشف حساب", "Statement", "");
    QPushButton* collect_button = row_button(actions, "customers_collect", "تحصيل", "Collect", "primary");
    QPushButton* mixed = row_button(actions, "customers_mixed", "تحصيل مركب (كاش + شيكات)", "Mixed collection (cash + checks)", "");
    QPushButton* debt = row_button(actions, "customers_add_debt", "إضافة دين", "Add debt", "");
    QPushButton* give_back = row_button(actions, "customers_quick_return", "إرجاع سريع من العميل", "Quick return from customer", "");
    // Kept in a member because update_actions switches it on and off later; the other buttons are
    // needed only here, for their connections.
    m_whatsapp = row_button(actions, "customers_whatsapp", "تذكير واتساب", "WhatsApp reminder", "");
    QPushButton* edit_button = row_button(actions, "customers_edit", "تعديل", "Edit", "");
    QPushButton* remove = row_button(actions, "customers_deactivate", "حذف", "Delete", "danger");
    actions->addStretch(1);

    connect(add, &QPushButton::clicked, this, [this] { show_add_dialog(); });
    connect(movements, &QPushButton::clicked, this, &CustomersView::show_movements);
    connect(statement, &QPushButton::clicked, this, &CustomersView::show_statement);
    connect(collect_button, &QPushButton::clicked, this, &CustomersView::collect);
    connect(mixed, &QPushButton::clicked, this, &CustomersView::mixed_collection);
    connect(debt, &QPushButton::clicked, this, &CustomersView::add_debt);
    connect(give_back, &QPushButton::clicked, this, &CustomersView::quick_return);
    // The lambdas fix the format. Connected directly, export_all(bool) would receive the button's
    // checked flag as its as_pdf argument, and both buttons would export the same kind.
    connect(excel, &QPushButton::clicked, this, [this] { export_all(false); });
    connect(pdf, &QPushButton::clicked, this, [this] { export_all(true); });
    connect(m_whatsapp, &QPushButton::clicked, this, &CustomersView::send_reminder);
    connect(edit_button, &QPushButton::clicked, this, &CustomersView::edit);
    connect(remove, &QPushButton::clicked, this, &CustomersView::deactivate);

    // The "970" in the arguments is the same fallback as m_country_code's initial value, which
    // stays in force until this callback runs.
    run_calls({{"get_setting", Json::array({"whatsapp_default_country_code", "970"}), {}}}, [this](const Json& results) {
        // An answer that is not text leaves the current code as it is; get<std::string>() would
        // throw on it.
        if (results[0].is_string()) m_country_code = results[0].get<std::string>();
        // A phone number's validity depends on the country code, so the reminder button has to be
        // judged again once the code is known.
        update_actions();
    });
    load_rights({"customers_manage"}, [] {});
    model()->set_search({});
}

void CustomersView::update_actions() {
    std::optional<Json> customer = selected();
    // Enabled only for a balance above 0.005 with a phone that whatsapp_number accepts: 0.004
    // counts as nothing owed, 0.01 as a debt. The null check on the customer comes first because
    // the later terms dereference it. Keep these conditions in step with send_reminder, which
    // tests them again.
    m_whatsapp->setEnabled(customer && party_number(*customer, "balance") > 0.005 &&
                           whatsapp_number(party_text(*customer, "phone"), m_country_code).has_value());
}

void CustomersView::collect() {
    // The right is passed along instead of being tested here, as the collecting function takes it
    // as a precondition. The reload runs only after the voucher is stored.
    if (std::optional<Json> customer = selected())
        collect_from_customer(this, may("customers_manage"), *customer, page_opener, [this] { model()->reload(); });
}

void CustomersView::mixed_collection() {
    std::optional<Json> customer = selected();
    if (!customer) return;
    // Checked before the store is read or a dialog opened, so a user without the right does not
    // fill in a form for nothing.
    if (!may("customers_manage")) {
        say(pair_text("⚠️ ليس لديك صلاحية تحصيل دفعات من العملاء", "⚠️ You may not collect payments from customers"),
            SnackKind::Failure);
        return;
    }
    // Results come back in the order of the calls: results[0] holds the open invoices and
    // results[1] the currencies. The customer is captured by value because the selection may have
    // changed, or the list been reloaded, by the time the callback runs.
    run_calls({{"get_customer_open_invoices", Json::array({(*customer)["id"]}), {}}, {"get_all_currencies", Json::array(), {}}},
              [this, customer = *customer](const Json& results) {
                  auto* dialog = new MixedCollectionDialog(qs(party_text(customer, "name")), results[0], this);
                  dialog->setAttribute(Qt::WA_DeleteOnClose);
                  const std::string currency = currency_of(customer);
                  // The rate is fixed when the dialog opens and is the one sent on acceptance. A
                  // customer preferring USD with a stored rate of 3.6 gives "USD" and 3.6; a
                  // currency without a usable rate gives 1.0.
                  const double rate = currency_rate(results[1], currency);
                  connect(dialog, &QDialog::accepted, this, [this, dialog, customer, currency, rate] {
                      // The dialog supplies the amounts, checks, invoice reference and notes; the
                      // five keys below complete the call. It must be read here and not in the
                      // store's callback, since the dialog deletes itself after closing.
                      Json kwargs = dialog->collection();
                      kwargs["customer_id"] = customer["id"];
                      kwargs["user_id"] = user_id();
                      kwargs["branch_id"] = current_branch_id(context());
                      kwargs["currency_code"] = currency;
                      kwargs["exchange_rate"] = rate;
                      run_calls({{"register_customer_mixed_collection", Json::array(), kwargs}}, [this](const Json& results) {
                          // The total shown is the one the store returned, not a sum made on the
                          // screen.
                          say(pair_text("✅ تم التحصيل المركب بنجاح: ", "✅ Mixed collection saved: ") +
                                  qs(devices::format_number(party_number(results[0], "total_collected"))),
                              SnackKind::Success);
                          model()->reload();
                      });
                  });
                  dialog->open();
              });
}

void CustomersView::quick_return() {
    std::optional<Json> customer = selected();
    if (!customer) return;
    run_calls({{"get_customer_activity", Json::array({(*customer)["id"]}), {}}}, [this, customer = *customer](const Json& results) {
        auto* dialog = new QuickReturnDialog(this, customer, invoices_in_activity(results[0]));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QuickReturnDialog::returned, this, [this](const QString& number) {
            say(pair_text("✅ تم إنشاء المرتجع ", "✅ Return created: ") + number, SnackKind::Success);
            model()->reload();
        });
        dialog->open();
        // open() returns at once without waiting for the user, so the invoice is loaded with the
        // dialog already on screen.
        dialog->load_invoice();
    });
}

void CustomersView::export_all(bool as_pdf) {
    run_calls({{"get_all_customers", Json::array(), {}}}, [this, as_pdf](const Json& results) {
        // One table drives both the titles and the cells, which keeps them in the same order. A
        // new export column needs just one more pair: the row's key and its title.
        static const std::pair<const char*, const char*> columns[] = {
            {"name", "اسم العميل"},       {"phone", "رقم الهاتف"},          {"address", "العنوان"},
            {"preferred_currency", "العملة المفضلة"}, {"balance", "الرصيد الحالي"}, {"loyalty_points", "نقاط الولاء"},
            {"credit_limit", "حد الائتمان"}, {"created_at", "تاريخ الإضافة"}};
        ReportExport report{Json::array(), Json::array(), utf8(pair_text("العملاء", "Customers"))};
        for (const auto& [key, title] : columns) report.columns.push_back(title);
        for (const Json& customer : results[0]) {
            Json cells = Json::array();
            // The key selects the customer's field here, while the title was used up in the header
            // loop above.
            for (const auto& [key, title] : columns) cells.push_back(party_text(customer, key));
            report.rows.push_back(std::move(cells));
        }
        export_report(this, "customers", as_pdf, std::move(report), choose_path);
    });
}

void CustomersView::add_debt() {
    std::optional<Json> customer = selected();
    if (!customer) return;
    if (!may("customers_manage")) {
        say(pair_text("⚠️ ليس لديك صلاحية إضافة ديون للعملاء", "⚠️ You may not add debts to customers"),
            SnackKind::Failure);
        return;
    }
    // The second list, the bank accounts, goes unnamed because a debt added by hand has no payment
    // channel and so no account to choose.
    read_money_lists(this, [this, customer = *customer](const Json& currencies, const Json&) {
        QString title = pair_text("إضافة دين على: ", "Add debt to: ") + qs(party_text(customer, "name"));
        // The empty channel list is what turns the general money dialog into a debt form: the
        // channel, bank account and check rows are hidden.
        auto* dialog = new MoneyDialog(title, balance_line(customer), currencies, currency_of(customer), {},
                                       Json::array(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, this, [this, dialog, customer] {
            // A copy of the input, since the store's callback below still needs the amount and
            // currency when the dialog may already be gone.
            MoneyInput input = dialog->input();
            // The amount goes out as typed, beside its currency and rate, with no conversion here:
            // 100 in USD at 3.6 is sent as 100, "USD" and 3.6, not as 360. Empty notes become
            // null.
            Json kwargs = {{"customer_id", customer["id"]},
                           {"transaction_type", "debt"},
                           {"amount", input.amount},
                           {"notes", input.notes.empty() ? Json(nullptr) : Json(input.notes)},
                           {"user_id", user_id()},
                           {"currency_code", input.currency_code},
                           {"exchange_rate", input.exchange_rate}};
            run_calls({{"add_customer_transaction", Json::array(), kwargs}}, [this, input](const Json&) {
                say(pair_text("✅ تم إضافة دين بقيمة ", "✅ Debt added: ") + qs(devices::format_number(input.amount)) +
                        " " + qs(input.currency_code),
                    SnackKind::Success);
                model()->reload();
            });
        });
        dialog->open();
    });
}

void CustomersView::show_movements() {
    std::optional<Json> customer = selected();
    if (!customer) return;
    // The id must be present as a number; get<int64_t>() throws on null or text.
    auto* dialog = new MovementsDialog(this, (*customer)["id"].get<int64_t>(), party_text(*customer, "name"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    dialog->load();
}

void CustomersView::send_reminder() {
    std::optional<Json> customer = selected();
    if (!customer) return;
    double balance = party_number(*customer, "balance");
    // The method is public and can be called without the button, so it repeats the tests of
    // update_actions and tells the user which one failed. This limit is the exact opposite of the
    // button's: 0.005 itself is refused in both places.
    if (balance <= 0.005) {
        say(pair_text("لا يوجد دين مستحق على هذا العميل", "This customer owes nothing"), SnackKind::Warning);
        return;
    }
    std::optional<std::string> number = whatsapp_number(party_text(*customer, "phone"), m_country_code);
    if (!number) {
        say(pair_text("رقم العميل غير صالح للإرسال عبر واتساب", "The customer's phone cannot be used on WhatsApp"),
            SnackKind::Failure);
        return;
    }
    std::string text = reminder_text(party_text(*customer, "name"), balance, currency_of(*customer), i18n::is_english());
    QUrl url = whatsapp_url(*number, text);
    // The encoded address is recorded before the opener is tried, so the property is set even when
    // no opener is installed.
    setProperty("last_whatsapp_url", url.toString(QUrl::FullyEncoded));
    // Calling an empty std::function throws, hence the test.
    if (url_opener) url_opener(url);
    say(pair_text("تم فتح واتساب مع رسالة التذكير", "WhatsApp opened with the reminder"), SnackKind::Success);
}

}  // namespace orvessa::ui
