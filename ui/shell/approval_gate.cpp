// Registering is harmless for a known workstation, so every check registers first and then reads the row.
#include "ui/shell/approval_gate.hpp"

#include <nlohmann/json.hpp>

#include "store/core/store.hpp"
#include "ui/shell/approval_screen.hpp"
#include "store/core/row_values.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui {

// Decides whether this workstation may open the main window, from a permission row kept in
// m_device. read_device() refreshes that row at construction, at each recheck and during
// activation, and authorized() only looks at the stored copy. The waiting screen's buttons lead
// back into the gate through lambdas that hold `this`, so the gate must outlive the screen it
// makes.
ApprovalGate::ApprovalGate(WindowContext& context) : m_context(context), m_device(std::make_unique<Json>(nullptr)) {
    read_device();
}

ApprovalGate::~ApprovalGate() = default;

// If either call throws, the row becomes null, so an earlier authorisation does not survive a
// failed read.
void ApprovalGate::read_device() {
    Store& db = *m_context.db;
    try {
        std::string name = m_context.computer_name.empty() ? "Unknown Device" : m_context.computer_name;
        db.call(m_context.actor(), "register_device", Json::array({m_context.machine_id, name}), Json::object());
        *m_device = db.call(m_context.actor(), "get_device_permissions", Json::array({m_context.machine_id}), Json::object());
    } catch (const std::exception& error) {
        log::debug("DEVICE_REGISTER_ERR", error.what());
        *m_device = nullptr;
    }
}

bool ApprovalGate::authorized() const {
    // A null row or one without is_authorized counts as not authorised; the type test comes first
    // because value() throws on anything but an object.
    return m_device->is_object() && json_flag(m_device->value("is_authorized", Json(0)));
}

bool ApprovalGate::admits(const std::optional<CurrentUser>& user) const {
    return authorized() || (user && user->role == "admin");
}

bool ApprovalGate::may_activate_as_primary() const {
    try {
        Json devices = m_context.db->call(m_context.actor(), "get_all_devices", Json::array(), Json::object());
        // One authorised workstation is enough to withdraw the offer; an empty list leaves it
        // open.
        for (const Json& device : devices)
            if (json_flag(device.value("is_authorized", Json(0)))) return false;
        return true;
    } catch (const std::exception&) {
        return false;  // when unsure, do not offer to take over as primary
    }
}

void ApprovalGate::activate_as_primary(const std::function<void()>& approved, QWidget* host) {
    std::string name = m_context.computer_name.empty() ? "Primary Admin" : m_context.computer_name;
    try {
        // An error here is passed over because the row read next decides the outcome.
        m_context.db->call(m_context.actor(), "register_device", Json::array({m_context.machine_id, name}), Json::object());
    } catch (const std::exception&) {
    }
    read_device();
    if (authorized()) {
        approved();
        show_snack(host, pair_text("✅ تم تفعيل الجهاز كمسؤول رئيسي", "✅ Device activated as primary admin"),
                   SnackKind::Success);
    } else {
        show_snack(host, pair_text("❌ فشل التفعيل التلقائي", "❌ Automatic activation failed"), SnackKind::Failure);
    }
}

QWidget* ApprovalGate::make_waiting_screen(std::function<void()> approved, std::function<void()> logout,
                                           QWidget* host) {
    ApprovalActions actions;
    actions.recheck = [this, approved, host] {
        read_device();
        if (authorized()) {
            approved();
        } else {
            show_snack(host, pair_text("❌ ما زال الجهاز بانتظار الموافقة", "❌ Device is still waiting for approval"),
                       SnackKind::Failure);
        }
    };
    actions.logout = std::move(logout);
    // Checked once, when the screen is built; a later recheck does not add or remove the button.
    if (may_activate_as_primary())
        actions.activate_primary = [this, approved, host] { activate_as_primary(approved, host); };
    return new ApprovalScreen(m_context.machine_id, std::move(actions), host);
}

}  // namespace orvessa::ui
