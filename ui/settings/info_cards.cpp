// The invoice reset, error log, zakat calculator, shortcuts and about cards.
#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "store/core/paths.hpp"
#include "store/core/store.hpp"
#include "ui/common/approval_request.hpp"
#include "ui/settings/settings_cards.hpp"
#include "ui/settings/settings_dialog.hpp"
#include "ui/settings/settings_view.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {
namespace {

// Builds five cards of the settings screen; each builder asks the view for a card, then fills its
// content layout from top to bottom. Fixed texts are handed to the view or its bindings, while
// snacks and the reset dialog take their text at the moment they appear. The reset has the longest
// path: a click checks the right, counts the invoices on a worker, opens the dialog, has the
// password confirmed and only then asks the store to reset. The calculator and the shortcuts table
// need no store call. Handlers use the view as their context object, so Qt drops them when the
// view is destroyed.
QLabel* note(QVBoxLayout* content, SettingsView& view, const char* arabic, const char* english) {
    QLabel* label = view.note(arabic, english);
    content->addWidget(label);
    return label;
}

QPushButton* button(SettingsView& view, QVBoxLayout* content, const char* name, const char* arabic, const char* english,
                    const char* variant = "plain") {
    QPushButton* pressed = view.button(name, arabic, english, variant);
    content->addWidget(pressed);
    return pressed;
}

// Runs as the callback of the invoice count. The dialog lives on the stack and takes its fields
// with it on return, so whatever the store calls need is copied out first.
void confirm_reset(SettingsView& view, const Json& count) {
    SettingsDialog dialog(&view, "invoice_reset_dialog", pair_text("تحذير: إعادة تهيئة الفواتير", "Warning: invoice reset"));
    dialog.add(QString(), new QLabel(pair_text("⚠️ تحذير خطير!", "⚠️ Serious warning!")));
    // A count of 42 is shown as 42; a null, which the worker returns when the count failed,
    // becomes "?".
    dialog.add(QString(), new QLabel(tr_text("سيتم حذف جميع الفواتير (") + (count.is_number() ? QString::number(count.get<int64_t>()) : "?") +
                                     tr_text(" فاتورة)")));
    dialog.add(QString(), new QLabel(pair_text("• ستبدأ أرقام الفواتير من 1", "• Invoice numbers start again from 1")));
    dialog.add(QString(), new QLabel(pair_text("• هذه العملية لا يمكن التراجع عنها", "• This cannot be undone")));
    auto* archive = dialog.add(QString(), new QCheckBox(pair_text("حفظ نسخة أرشيفية من الفواتير", "Keep an archive copy of the invoices")));
    archive->setObjectName("reset_archive");
    archive->setChecked(true);
    auto* password = dialog.add(pair_text("كلمة مرور المسؤول للتأكيد", "Administrator password to confirm"), new QLineEdit());
    password->setObjectName("admin_password");
    password->setEchoMode(QLineEdit::Password);
    // The reset waits for a manager's approval, asked for here and decided on the approvals screen.
    auto* approval_holder = new QWidget;
    // The lambda reads the box when it is called, so a request carries the tick as it stands then
    // and not the initial one.
    ApprovalRequestRow approval_row = add_approval_request(
        &view, approval_holder, view.bindings(), "invoice_reset",
        [archive] { return Json{{"keep_archive", archive->isChecked()}}; });
    // The holder wraps the approval row, a layout, in one widget, because the dialog takes widgets
    // as its rows.
    approval_holder->setLayout(approval_row.row);
    approval_row.row->setContentsMargins(0, 0, 0, 0);
    dialog.add(pair_text("رمز موافقة المدير", "Manager approval token"), approval_holder);
    QLineEdit* token = approval_row.token;
    // This blocks until the user answers and puts the buttons below the rows, so every row must be
    // added before it. Cancelling ends here with nothing sent.
    if (!dialog.confirmed(pair_text("تأكيد إعادة التهيئة", "Confirm the reset"))) return;
    // The dialog has already closed at this point, so after an empty password the user starts
    // again from the card's button.
    if (password->text().isEmpty()) {
        show_snack(&view, tr_text("الرجاء إدخال كلمة المرور"), SnackKind::Warning);
        return;
    }
    // The callbacks below can run after the dialog is gone, so they capture these copies and not
    // the widgets.
    const bool keep = archive->isChecked();
    // An empty token is not stopped here; it is sent to the store as an empty string.
    const std::string approval = utf8(token->text().trimmed());
    auto failed = [&view](const QString& message) { show_snack(&view, tr_text("خطأ: ") + message, SnackKind::Failure); };
    // The two calls are nested and not sent as one batch, because the answer to the password check
    // must be read before the reset may be sent.
    view.run_calls({{"confirm_admin_password", Json::array({utf8(password->text())}), {}}},
                   [&view, keep, approval, failed](const Json& results) {
                       // Only a JSON true goes on; false, null or any other value counts as a
                       // wrong password.
                       if (results[0] != true) {
                           show_snack(&view, tr_text("❌ كلمة المرور غير صحيحة"), SnackKind::Failure);
                           return;
                       }
                       // The arguments are positional: first whether to keep the archive, then the
                       // approval token.
                       view.run_calls({{"reset_invoices", Json::array({keep, approval}), {}}},
                                      [&view, keep](const Json&) {
                                          show_snack(&view, tr_text("✅ تم إعادة تهيئة الفواتير بنجاح") +
                                                                (keep ? tr_text(" (تم حفظ أرشيف)") : QString()),
                                                     SnackKind::Success);
                                      },
                                      failed);
                   },
                   failed);
}

}  // namespace

QWidget* build_invoice_reset_card(SettingsView& view) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("invoice_reset_card", "إعادة تهيئة الفواتير", "Invoice reset", &content, "reset_invoices");
    note(content, view, "يقوم هذا الإجراء بحذف جميع العمليات المسجلة وبدء ترقيم الفواتير من 1.",
         "This deletes every recorded sale and starts invoice numbers again from 1.");
    QPushButton* reset = button(view, content, "reset_invoices", "إعادة تهيئة", "Reset", "danger");
    view.bindings().bind_key(reset, "text", "reset");
    QObject::connect(reset, &QPushButton::clicked, &view, [&view] {
        // The right is checked at the click and before the count, so a user without it causes no
        // store call and sees no dialog.
        if (!view.may("invoice_reset")) {
            show_snack(&view, tr_text("❌ ليس لديك صلاحية إعادة تهيئة الفواتير"), SnackKind::Failure);
            return;
        }
        // The store pointer and the actor are taken here on the interface thread and copied into
        // the worker's lambda, which therefore never touches the view.
        Store* store = view.context().db;
        Actor actor = view.context().actor();
        // The count needs the reports right; without it the dialog still opens and says "?".
        view.run_work(
            [store, actor]() -> Json {
                try {
                    return store->call(actor, "get_invoices", Json::array(), Json::object()).size();
                } catch (const std::exception&) {
                    return nullptr;
                }
            },
            [&view](const Json& count) { confirm_reset(view, count); });
    });
    return card;
}

QWidget* build_error_log_card(SettingsView& view) {
    QVBoxLayout* content = nullptr;
    view.make_card("error_log_card", "سجل أخطاء النظام", "System error log", &content);
    note(content, view, "يتم تسجيل أي أخطاء مفاجئة في النظام محلياً لتسهيل عملية الصيانة.",
         "Unexpected errors are logged on this workstation to make maintenance easier.");
    note(content, view, "ملف السجلات: errors.log", "Log file: errors.log");
    QPushButton* open = button(view, content, "open_error_log", "فتح مجلد السجلات (Logs)", "Open the logs folder");
    QObject::connect(open, &QPushButton::clicked, &view, [&view] {
        std::filesystem::path folder = error_log_folder();
        // The folder must exist before the file is created, since an ofstream does not make
        // directories. With the error code passed in, a failure here does not throw, and a folder
        // that already exists is no error.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // The header line is written only when there is no log yet; opening an existing log this
        // way would truncate it and lose its entries.
        if (!std::filesystem::exists(folder / "errors.log", error)) std::ofstream(folder / "errors.log") << "--- Orvessa POS Error Log ---\n";
        QDesktopServices::openUrl(QUrl::fromLocalFile(qs(folder.string())));
        show_snack(&view, tr_text("📂 تم فتح مجلد السجلات"), SnackKind::Info);
    });
    return content->parentWidget();
}

// The settings play no part in the sum: the threshold starts from a fixed figure and the currency
// comes from the view's context.
QWidget* build_zakat_card(SettingsView& view, const Json& settings) {
    (void)settings;
    QVBoxLayout* content = nullptr;
    view.make_card("zakat_card", "حاسبة الزكاة", "Zakat calculator", &content);
    note(content, view, "زكاة المال = 2.5% من المال الذي بلغ النصاب ومضى عليه عام",
         "Zakat on money = 2.5% of money above the threshold held for a year");
    note(content, view, "النصاب: ما يعادل 85 جرام ذهب أو 595 جرام فضة", "Threshold: the value of 85 g of gold or 595 g of silver");
    auto* holder = new QWidget();
    auto* fields = new QFormLayout(holder);
    content->addWidget(holder);
    auto* amount = new QLineEdit(holder);
    amount->setObjectName("zakat_amount");
    // 4250 is only a starting value the user can overwrite; clearing the field switches the
    // threshold test off.
    auto* threshold = new QLineEdit("4250", holder);
    threshold->setObjectName("zakat_threshold");
    auto* amount_label = new QLabel(holder);
    bind_pair(view.bindings(), amount_label, "text", "المبلغ", "Amount");
    auto* threshold_label = new QLabel(holder);
    bind_pair(view.bindings(), threshold_label, "text", "النصاب (اختياري)", "Threshold (optional)");
    fields->addRow(amount_label, amount);
    fields->addRow(threshold_label, threshold);
    auto* result = new QLabel();
    result->setObjectName("zakat_result");
    QPushButton* money = button(view, content, "zakat_money", "حساب زكاة المال", "Zakat on money");
    QPushButton* trade = button(view, content, "zakat_trade", "حساب زكاة التجارة", "Zakat on trade goods");
    content->addWidget(result);
    // The currency is copied when the card is built, so a later change shows only once the card is
    // built again.
    const std::string currency = view.context().currency.empty() ? "₪" : view.context().currency;
    // Both buttons share this function; trade_goods changes the wording only, never the
    // arithmetic.
    auto compute = [&view, amount, threshold, result, currency](bool trade_goods) {
        bool amount_ok = false, threshold_ok = true;
        double value = amount->text().trimmed().toDouble(&amount_ok);
        double minimum = threshold->text().trimmed().isEmpty() ? 0 : threshold->text().trimmed().toDouble(&threshold_ok);
        // An empty amount passes this check on purpose: it counts as 0 and gets the more exact
        // message of the next one.
        if ((!amount_ok && !amount->text().trimmed().isEmpty()) || !threshold_ok) {
            show_snack(&view, tr_text("⚠️ الرجاء إدخال أرقام صحيحة"), SnackKind::Warning);
            return;
        }
        if (!(value > 0)) {
            show_snack(&view, tr_text(trade_goods ? "⚠️ الرجاء إدخال قيمة البضاعة" : "⚠️ الرجاء إدخال مبلغ صحيح"), SnackKind::Warning);
            return;
        }
        QString unit = " " + qs(currency);
        // An amount equal to the threshold is due: with 4250 as the threshold, 4249 stops here and
        // 4250 goes on to give 106.25. A threshold of zero or below is ignored.
        if (minimum > 0 && value < minimum) {
            result->setStyleSheet(QString("color: %1;").arg(theme_colours().warning.name()));
            // Fifteen significant digits keep a large threshold readable; the default of six would
            // print 1234567 as 1.23457e+06.
            result->setText(tr_text(trade_goods ? "القيمة أقل من النصاب (" : "المبلغ أقل من النصاب (") +
                            QString::number(minimum, 'g', 15) + unit + ")");
            return;
        }
        result->setStyleSheet(QString("color: %1;").arg(theme_colours().success.name()));
        // The rate applies to the whole amount and not just the part above the threshold, so 10000
        // gives 250.00.
        result->setText(tr_text(trade_goods ? "زكاة التجارة: " : "زكاة المال: ") + QString::number(value * 0.025, 'f', 2) + unit);
    };
    QObject::connect(money, &QPushButton::clicked, &view, [compute] { compute(false); });
    QObject::connect(trade, &QPushButton::clicked, &view, [compute] { compute(true); });
    return content->parentWidget();
}

QWidget* build_shortcuts_card(SettingsView& view) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("shortcuts_card", "اختصارات لوحة المفاتيح", "Keyboard shortcuts", &content, "keyboard_shortcuts");
    // Each row pairs the keys with the text key of their function. The rows are for display and
    // install no shortcut, so a changed key must be edited here too. Being static, they outlive
    // this call and the lambda below can use them without a capture.
    static const std::pair<const char*, const char*> rows[] = {{"Ctrl+Enter", "cash_payment"}, {"F2", "print"},
                                                               {"F3", "card_payment"},        {"ESC", "clear_cart"},
                                                               {"F1", "help"},                {"Ctrl+N", "add_product"},
                                                               {"Ctrl+S", "save"}};
    auto* table = new QTableWidget(static_cast<int>(std::size(rows)), 2, card);
    table->setObjectName("shortcuts_table");
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setMinimumHeight(260);
    // The lambda writes all headers and cells, so it can be run again for another language.
    // Repeating it leaks nothing, because setItem deletes the item it replaces.
    view.bindings().bind_custom(table, [table] {
        table->setHorizontalHeaderLabels({key_text("shortcut"), key_text("function")});
        for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
            table->setItem(i, 0, new QTableWidgetItem(rows[i].first));
            table->setItem(i, 1, new QTableWidgetItem(key_text(rows[i].second)));
        }
    });
    content->addWidget(table);
    return card;
}

QWidget* build_about_card(SettingsView& view) {
    QVBoxLayout* content = nullptr;
    view.make_card("about_card", "حول البرنامج", "About", &content);
    auto* name = note(content, view, "أورفيسا", "Orvessa");
    name->setStyleSheet("font-size: 20px; font-weight: bold;");
    // The version is a literal in both texts and has to be changed here by hand.
    note(content, view, "Orvessa POS v1.0.0", "Orvessa POS v1.0.0");
    note(content, view, "نظام إدارة المبيعات والمخازن", "Sales and inventory management system");
    QLabel* support = note(content, view, "الدعم الفني", "Technical support");
    view.bindings().bind_key(support, "text", "technical_support");
    return content->parentWidget();
}

}  // namespace orvessa::ui
