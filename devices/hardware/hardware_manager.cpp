// Drawer openings and weight readings from the device settings.
#include "devices/hardware/hardware_manager.hpp"

#include <chrono>
#include <thread>

#include "devices/hardware/cash_drawer.hpp"
#include "devices/hardware/serial_line.hpp"
#include "store/core/store.hpp"

namespace orvessa::devices {

HardwareManager::HardwareManager(Store& store) : m_store(&store) {}

std::string HardwareManager::setting(const char* key, const char* fallback) {
    return m_store->get_setting(key, fallback).value_or(fallback);
}

DrawerResult HardwareManager::open_drawer() {
    if (setting("auto_open_drawer_on_cash_sale", "1") != "1") return {false, "الفتح التلقائي للدرج معطل من الإعدادات"};
    const DrawerResult through_printer = PrinterManager(*m_store, Actor::local_owner()).open_drawer();
    if (through_printer.success) return through_printer;
    if (setting("drawer_enabled", "0") == "1")
        return CashDrawer(setting("drawer_port", ""), setting("drawer_type", "epson")).open();
    return {false, "فشل فتح الدرج عبر الطابعة والسيريال: " + through_printer.message};
}

void HardwareManager::open_drawer_async(std::function<void(const DrawerResult&)> done) {
    std::thread([store = m_store, done = std::move(done)] {
        HardwareManager manager(*store);
        DrawerResult result = manager.open_drawer();
        if (!result.success) {
            // Two openings at once may race for the port: the loser tries again a moment later.
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            result = manager.open_drawer();
        }
        if (done) done(result);
    }).detach();
}

WeightReading HardwareManager::read_weight() {
    if (setting("scale_enabled", "0") != "1") return {std::nullopt, "الميزان غير مفعل"};
    Scale scale(setting("scale_port", ""), setting("scale_protocol", "generic"));
    WeightReading reading = scale.read_weight();
    if (reading.weight) m_last_weight = reading.weight;
    return reading;
}

std::vector<std::pair<std::string, std::string>> HardwareManager::get_ports() { return devices::get_ports(); }

bool HardwareManager::check_serial_available() { return devices::check_serial_available(); }

}  // namespace orvessa::devices
