// A cash drawer on its own serial port.
#pragma once
#include <functional>
#include <string>

#include "devices/printing/printer_manager.hpp"

namespace orvessa::devices {

class CashDrawer {
public:
    explicit CashDrawer(std::string port, std::string drawer_type = "epson");

    // Opens the port at 9600 baud, sends the type's kick command and closes the port.
    DrawerResult open() const;
    // open() on a worker thread; `done` (optional) runs there with the result.
    void open_async(std::function<void(const DrawerResult&)> done = {}) const;

private:
    std::string m_port;
    std::string m_type;
};

}  // namespace orvessa::devices
