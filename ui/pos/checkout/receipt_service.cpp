#include "ui/pos/checkout/receipt_service.hpp"

#include <mutex>

namespace orvessa::ui::pos {

namespace {
std::mutex& service_mutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<ReceiptService>& installed_service() {
    static std::shared_ptr<ReceiptService> service;
    return service;
}
}  // namespace

void set_receipt_service(std::shared_ptr<ReceiptService> service) {
    std::lock_guard lock(service_mutex());
    installed_service() = std::move(service);
}

std::shared_ptr<ReceiptService> receipt_service() {
    std::lock_guard lock(service_mutex());
    return installed_service();
}

}  // namespace orvessa::ui::pos
