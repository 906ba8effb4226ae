// ApprovalGate: whether this workstation may open the main window, and the waiting screen while it may not.
#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "store/core/json.hpp"
#include "ui/common/window_context.hpp"

class QWidget;

namespace orvessa::ui {

class ApprovalGate {
public:
    // Registers the workstation and reads its permission row.
    explicit ApprovalGate(WindowContext& context);
    ~ApprovalGate();

    // An administrator opens the main window on any workstation; everyone else needs it authorised.
    bool admits(const std::optional<CurrentUser>& user) const;
    bool authorized() const;
    // The workstation's device-permission row (null when it could not be read).
    const Json& device() const { return *m_device; }

    // The waiting screen, placed in `host`. `approved` runs once a recheck or the first activation finds the
    // workstation authorised; the gate's messages show on `host`'s window.
    QWidget* make_waiting_screen(std::function<void()> approved, std::function<void()> logout, QWidget* host);

private:
    void read_device();
    // True when no workstation is authorised yet, so this one may take over as the primary.
    bool may_activate_as_primary() const;
    void activate_as_primary(const std::function<void()>& approved, QWidget* host);

    WindowContext& m_context;
    std::unique_ptr<Json> m_device;
};

}  // namespace orvessa::ui
