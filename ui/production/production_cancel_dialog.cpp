// Cancelling a production order: it needs a manager's approval, asked for from here and decided on the
// approvals screen of any workstation; the confirm then spends the token.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "store/core/row_values.hpp"
#include "ui/common/approval_request.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/production/production_dialogs.hpp"

namespace orvessa::ui::production {

// Nothing is cancelled until the confirm button sends one store call with the order id, the
// approval token and the reason. Success closes the dialog and runs `done`; failure shows the
// message and leaves the fields as typed for another try.
void open_cancel_dialog(BackofficeScreen* screen, const Json& order, std::function<void()> done) {
    auto* dialog = new QDialog(screen);
    dialog->setObjectName("production_cancel_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // As a child of the dialog, the bindings are destroyed together with the widgets they
    // translate.
    auto* texts = new i18n::TextBindings(dialog);
    int64_t order_id = json_id(column_value(order, "id")).value_or(0);
    std::string number = text_of(order, "production_number");
    bind_pair(*texts, dialog, "windowTitle", "إلغاء أمر الإنتاج " + number, "Cancel production order " + number);
    auto* layout = new QVBoxLayout(dialog);
    auto* explanation = new QLabel(dialog);
    explanation->setWordWrap(true);
    bind_pair(*texts, explanation, "text",
              "إلغاء الأمر يعيد المواد المصروفة إلى المخزون ويعكس قيدها. يحتاج الإلغاء موافقة مدير: اطلبها ثم انتظر "
              "اعتمادها من شاشة الموافقات.",
              "Cancelling returns the issued materials to stock and reverses their entry. It needs a manager's "
              "approval: request it, then wait for it to be approved on the approvals screen.");
    layout->addWidget(explanation);
    // The request's details are built by a callback, which may run after this function has
    // returned. It therefore captures the id and number by value and not the `order` reference.
    ApprovalRequestRow approval = add_approval_request(screen, dialog, *texts, "production_cancel", [order_id, number] {
        return Json{{"order_id", order_id}, {"production_number", number}};
    });
    layout->addLayout(approval.row);
    auto* reason = new QLineEdit(dialog);
    reason->setObjectName("cancel_reason");
    bind_pair(*texts, reason, "placeholderText", "سبب الإلغاء", "Reason for cancelling");
    layout->addWidget(reason);
    auto* error = new QLabel(dialog);
    error->setObjectName("cancel_error");
    error->setWordWrap(true);
    set_variant(error, "error");
    layout->addWidget(error);

    auto* footer = new QHBoxLayout;
    auto* confirm = new QPushButton(dialog);
    confirm->setObjectName("cancel_confirm");
    bind_pair(*texts, confirm, "text", "تأكيد الإلغاء", "Confirm cancel");
    set_variant(confirm, "danger");
    auto* close = new QPushButton(dialog);
    close->setObjectName("cancel_close");
    bind_pair(*texts, close, "text", "إغلاق", "Close");
    set_variant(close, "plain");
    footer->addWidget(confirm);
    footer->addStretch();
    footer->addWidget(close);
    layout->addLayout(footer);

    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    // The row struct is local to this function, so the handler captures the field's pointer
    // instead.
    QLineEdit* token = approval.token;
    QObject::connect(confirm, &QPushButton::clicked, dialog, [screen, dialog, token, reason, error, confirm, order_id, done] {
        QString text = reason->text().trimmed();
        // Both texts are trimmed, and a blank reason is sent as null rather than as an empty
        // string.
        Json kwargs = {{"approval_token", utf8(token->text().trimmed())},
                       {"notes", text.isEmpty() ? Json(nullptr) : Json(utf8(text))}};
        // The user can close the dialog while the call runs, which deletes it; this guarded
        // pointer then turns null.
        QPointer<QDialog> alive = dialog;
        // Stops a second click from sending the same cancellation twice. Only the failure handler
        // enables the button again.
        confirm->setEnabled(false);
        screen->run_calls(
            {{"cancel_production_order", Json::array({order_id}), kwargs}},
            [alive, screen, done](const Json&) {
                // The message goes on the screen because the dialog may be gone. `done` also runs
                // in that case, since the order was cancelled whether or not the dialog is still
                // open.
                show_snack(screen, pair_text("تم إلغاء أمر الإنتاج", "The production order was cancelled"),
                           SnackKind::Success);
                if (alive) alive->close();
                if (done) done();
            },
            [alive, error, confirm](const QString& message) {
                // The label and button are children of the dialog, so they must not be touched
                // once it is gone.
                if (!alive) return;
                error->setText(message);
                confirm->setEnabled(true);
            });
    });
    dialog->open();
}

}  // namespace orvessa::ui::production
