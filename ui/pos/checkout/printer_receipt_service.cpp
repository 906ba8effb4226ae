#include "ui/pos/checkout/printer_receipt_service.hpp"

#include <stdexcept>

#include "devices/hardware/hardware_manager.hpp"
#include "devices/printing/printer_manager.hpp"
#include "devices/printing/receipt_settings.hpp"

namespace orvessa::ui::pos {
namespace {

class PrinterReceiptService : public ReceiptService {
public:
    explicit PrinterReceiptService(Store& store) : m_store(store) {}

    void print_invoice(const Actor& cashier, int64_t invoice_id) override {
        devices::PrinterManager printer(m_store, cashier);
        devices::PrintResult result = printer.print_invoice(invoice_id);
        // The drawer request that follows on this thread must not kick a second time.
        t_drawer_kicked = result.drawer_opened;
        if (!result.success) throw std::runtime_error(result.message);
    }

    void open_drawer(const Actor&) override {
        if (t_drawer_kicked) {
            t_drawer_kicked = false;
            return;
        }
        devices::DrawerResult result = devices::HardwareManager(m_store).open_drawer();
        if (!result.success) throw std::runtime_error(result.message);
    }

private:
    static thread_local bool t_drawer_kicked;
    Store& m_store;
};

thread_local bool PrinterReceiptService::t_drawer_kicked = false;

}  // namespace

std::shared_ptr<ReceiptService> make_printer_receipt_service(Store& store) {
    return std::make_shared<PrinterReceiptService>(store);
}

}  // namespace orvessa::ui::pos
