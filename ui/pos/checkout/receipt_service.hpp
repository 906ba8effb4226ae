// Where the till hands a finished sale to the receipt printer and the cash drawer. The checkout never talks
// to a device itself: whoever owns the devices installs a service here once at start-up.
#pragma once
#include <cstdint>
#include <memory>

#include "store/core/actor.hpp"

namespace orvessa::ui::pos {

class ReceiptService {
public:
    virtual ~ReceiptService() = default;
    // Both are called on a worker thread, as the cashier who made the sale, and may block on the device; a
    // failure is reported by throwing (the message is shown to the cashier, the sale stays). After a sale
    // the till calls print_invoice, then open_drawer, on the same thread.
    virtual void print_invoice(const Actor& cashier, int64_t invoice_id) = 0;
    virtual void open_drawer(const Actor& cashier) = 0;
};

// Installs the service (null removes it). Safe to call from any thread.
void set_receipt_service(std::shared_ptr<ReceiptService> service);
// The installed service, or null: the till then says that no receipt printer is set up.
std::shared_ptr<ReceiptService> receipt_service();

}  // namespace orvessa::ui::pos
