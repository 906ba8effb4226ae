// The manager approval a guarded action waits for: a token field and "request approval", which files a pending
// request for a manager on any workstation and puts its token in the field; the action then runs with it.
#pragma once
#include <functional>
#include <string>

#include "store/core/json.hpp"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::ui {

class BackofficeScreen;

struct ApprovalRequestRow {
    QHBoxLayout* row = nullptr;
    QLineEdit* token = nullptr;      // "approval_token"
    QPushButton* request = nullptr;  // "approval_request"
};

// `payload` is read when the button is pressed (the action and the record it names, for the manager to judge).
ApprovalRequestRow add_approval_request(BackofficeScreen* screen, QWidget* parent, i18n::TextBindings& texts,
                                        std::string action_code, std::function<Json()> payload);

}  // namespace orvessa::ui
