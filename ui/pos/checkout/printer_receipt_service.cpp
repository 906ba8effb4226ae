#include "ui/pos/checkout/printer_receipt_service.hpp"

#include "devices/hardware/hardware_manager.hpp"
#include "devices/printing/printer_manager.hpp"
#include "devices/printing/receipt_settings.hpp"
#include "store/core/store.hpp"

namespace orvessa::ui::pos {
namespace {

using Kind = DeviceOutcome::Kind;

class PrinterReceiptService : public ReceiptService {
public:
    explicit PrinterReceiptService(Store& store) : m_store(store) {}

    DeviceOutcome print_invoice(const Actor& cashier, int64_t invoice_id) override {
        devices::PrinterManager printer(m_store, cashier);
        devices::PrintResult result = printer.print_invoice(invoice_id);
        const devices::ReceiptSettings& settings = printer.settings();
        // The drawer request that follows on this thread must not kick a second time.
        t_drawer_kicked = result.drawer_opened;

        DeviceOutcome outcome;
        const bool printer_set_up = !settings.printer_name.empty();
        // A receipt printer that is set up but did not take the receipt, even when its A4 copy was printed instead.
        const bool receipt_printer_missed = printer_set_up && !settings.prints_a4() && !result.printed_raw;
        if (result.success && !receipt_printer_missed) return outcome;
        if (!result.document.empty()) outcome.kept_copy = result.document.filename().string();
        if (printer_set_up) {
            outcome.kind = Kind::Failed;
            outcome.device = settings.printer_name;
            outcome.reason = result.message;
        } else if (outcome.kept_copy.empty()) {
            outcome.kind = Kind::Failed;  // not even the A4 copy could be made
            outcome.reason = result.message;
        } else {
            // No printer here: the A4 copy is the receipt, and the spooler's complaints are no news.
            outcome.kind = Kind::NotSetUp;
        }
        return outcome;
    }

    DeviceOutcome open_drawer(const Actor&) override {
        if (t_drawer_kicked) {
            t_drawer_kicked = false;
            return {};
        }
        auto setting = [this](const char* key, const char* fallback) {
            return m_store.get_setting(key, fallback).value_or(fallback);
        };
        const std::string printer = devices::ReceiptSettings::read(m_store).printer_name;
        const bool serial_drawer = setting("drawer_enabled", "0") == "1";
        DeviceOutcome outcome;
        if (setting("auto_open_drawer_on_cash_sale", "1") != "1" || (printer.empty() && !serial_drawer)) {
            outcome.kind = Kind::NotSetUp;
            return outcome;
        }
        devices::DrawerResult result = devices::HardwareManager(m_store).open_drawer();
        if (result.success) return outcome;
        outcome.kind = Kind::Failed;
        outcome.device = serial_drawer ? setting("drawer_port", "") : printer;
        outcome.reason = result.message;
        return outcome;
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
