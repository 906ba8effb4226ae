// The manager approvals screen: the requests screens filed for guarded actions, newest first, and the
// manager's decision on each pending one (approve or reject, with a reason). The requesting screen then goes
// on with the approved token. Pending requests are read again every 15 seconds while the screen is shown.
#pragma once
#include <string>

#include "store/core/json.hpp"
#include "ui/common/backoffice_screen.hpp"

class QComboBox;
class QTableWidget;
class QTimer;

namespace orvessa::ui {

class ApprovalsView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit ApprovalsView(const ScreenArgs& args);

    void load();
    void on_reopen() override { load(); }
    // Opens the decision dialog of the request with `token` (what the row buttons do).
    void decide(const std::string& token, bool approve);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void show_rows();

    QComboBox* m_status = nullptr;
    QTableWidget* m_table = nullptr;
    QTimer* m_refresh = nullptr;
    Json m_rows;
};

// The action code of a request in the current language (an unknown code as it is).
QString approval_action_text(const std::string& action_code);
// The payload as short "key: value" lines.
QString approval_payload_text(const std::string& payload_json);

}  // namespace orvessa::ui
