// The receipt service of a workstation with real devices: the receipt printer and the cash drawer as the
// store's print and hardware settings describe them.
#pragma once
#include <memory>

#include "ui/pos/checkout/receipt_service.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::ui::pos {

// The store must outlive the service (uninstall it before the store closes).
std::shared_ptr<ReceiptService> make_printer_receipt_service(Store& store);

}  // namespace orvessa::ui::pos
