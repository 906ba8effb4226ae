// The one line the cashier reads after a sale: the sale's own message, then what the receipt printer and the
// drawer did. A device that is not set up is no news (at most the receipt's A4 copy is named); a device that
// is set up and fails turns the line into a warning that names it.
#pragma once
#include <QString>
#include <optional>

#include "ui/pos/checkout/receipt_service.hpp"

namespace orvessa::ui::pos {

struct DeviceReport {
    QString text;
    bool warning = false;
};

// `print` and `drawer` are absent when the sale did not ask for them.
DeviceReport device_report(const QString& success, const std::optional<DeviceOutcome>& print,
                           const std::optional<DeviceOutcome>& drawer);

}  // namespace orvessa::ui::pos
