// HardwareManager: the drawer (through the receipt printer, else its own serial port) and the scale.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/hardware/scale.hpp"
#include "devices/printing/printer_manager.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::devices {

// Reads the device settings anew before every drawer opening and every weight reading.
class HardwareManager {
public:
    explicit HardwareManager(Store& store);

    // Refused when automatic opening is off; else the printer's kick, then the serial drawer when enabled.
    DrawerResult open_drawer();
    // open_drawer() on a worker thread, tried once more after 0.25 s when it fails; `done` (optional)
    // gets the last result on that thread.
    void open_drawer_async(std::function<void(const DrawerResult&)> done = {});

    // The scale's reading when the scale is enabled; blocks for 0.5 to about 2.5 seconds.
    WeightReading read_weight();
    std::optional<double> last_weight() const { return m_last_weight; }

    static std::vector<std::pair<std::string, std::string>> get_ports();
    static bool check_serial_available();

private:
    std::string setting(const char* key, const char* fallback);

    Store* m_store;
    std::optional<double> m_last_weight;
};

}  // namespace orvessa::devices
