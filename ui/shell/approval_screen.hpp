// The screen a workstation that is not yet authorised shows instead of the menu.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

namespace orvessa::ui {

struct ApprovalActions {
    std::function<void()> recheck;
    std::function<void()> logout;
    std::function<void()> activate_primary;  // empty when another workstation is already authorised
};

class ApprovalScreen : public QWidget {
    Q_OBJECT
public:
    ApprovalScreen(const std::string& machine_id, ApprovalActions actions, QWidget* parent = nullptr);
};

}  // namespace orvessa::ui
