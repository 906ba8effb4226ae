// Filing a manager approval request from a screen, as the logged-in user, on a worker.
#include "ui/common/approval_request.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <nlohmann/json.hpp>

#include "ui/common/backoffice_screen.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

ApprovalRequestRow add_approval_request(BackofficeScreen* screen, QWidget* parent, i18n::TextBindings& texts,
                                        std::string action_code, std::function<Json()> payload) {
    ApprovalRequestRow made;
    made.row = new QHBoxLayout;
    made.token = new QLineEdit(parent);
    made.token->setObjectName("approval_token");
    bind_pair(texts, made.token, "placeholderText", "رمز موافقة المدير", "Manager approval token");
    made.request = new QPushButton(parent);
    made.request->setObjectName("approval_request");
    bind_pair(texts, made.request, "text", "طلب موافقة", "Request approval");
    set_variant(made.request, "plain");
    made.row->addWidget(made.token, 1);
    made.row->addWidget(made.request);
    // The dialog holding the field may be closed before the worker answers.
    QPointer<QLineEdit> token = made.token;
    QPointer<QPushButton> request = made.request;
    QObject::connect(made.request, &QPushButton::clicked, parent, [screen, token, request, action_code, payload] {
        request->setEnabled(false);
        screen->run_calls(
            {{"request_manager_approval", Json::array({action_code, payload ? payload() : Json(nullptr)}), {}}},
            [screen, token, request](const Json& results) {
                if (!token || !request) return;
                request->setEnabled(true);
                token->setText(qs(results[0].get<std::string>()));
                show_snack(screen,
                           pair_text("تم إرسال طلب الموافقة، بانتظار اعتماد المدير",
                                     "Approval requested; waiting for a manager to approve it"),
                           SnackKind::Info);
            },
            [request](const QString&) {
                if (request) request->setEnabled(true);
            });
    });
    return made;
}

}  // namespace orvessa::ui
