// Where the till hands a finished sale to the receipt printer and the cash drawer. The checkout never talks
// to a device itself: whoever owns the devices installs a service here once at start-up.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "store/core/actor.hpp"

namespace orvessa::ui::pos {

// What became of one device's part in a sale.
struct DeviceOutcome {
    enum class Kind {
        Done,      // printed, or the drawer opened
        NotSetUp,  // no such device is set up on this workstation (or it is switched off): nothing to report
        Failed,    // a device that is set up did not do its part
    };
    Kind kind = Kind::Done;
    std::string device;     // the failed device as the settings name it (empty when it is no device of its own)
    std::string reason;     // why it failed
    std::string kept_copy;  // file name of the receipt's A4 copy kept in place of a print, when one was
};

class ReceiptService {
public:
    virtual ~ReceiptService() = default;
    // Both are called on a worker thread, as the cashier who made the sale, and may block on the device; the
    // outcome is shown to the cashier (the sale stays whatever it says; an exception counts as a failure).
    // After a sale the till calls print_invoice, then open_drawer, on the same thread.
    virtual DeviceOutcome print_invoice(const Actor& cashier, int64_t invoice_id) = 0;
    virtual DeviceOutcome open_drawer(const Actor& cashier) = 0;
};

// Installs the service (null removes it). Safe to call from any thread.
void set_receipt_service(std::shared_ptr<ReceiptService> service);
// The installed service, or null: the till then says that no receipt printer is set up.
std::shared_ptr<ReceiptService> receipt_service();

}  // namespace orvessa::ui::pos
