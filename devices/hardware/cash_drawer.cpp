// The serial drawer: one port opening per kick.
#include "devices/hardware/cash_drawer.hpp"

#include <thread>

#include "devices/hardware/serial_line.hpp"
#include "devices/hardware/serial_session.hpp"

namespace orvessa::devices {

namespace {
constexpr int kDrawerTimeoutMs = 1000;
}

CashDrawer::CashDrawer(std::string port, std::string drawer_type) : m_port(std::move(port)), m_type(std::move(drawer_type)) {}

DrawerResult CashDrawer::open() const {
    if (m_port.empty()) return {false, "لم يتم تحديد منفذ الدرج"};
    try {
        SerialSession session(m_port, SerialLine{});
        session.write(drawer_kick_bytes(m_type), kDrawerTimeoutMs);
        return {true, "تم فتح الدرج بنجاح"};
    } catch (const SerialPortError& error) {
        return {false, std::string("خطأ في المنفذ: ") + error.what()};
    } catch (const std::exception& error) {
        return {false, std::string("خطأ: ") + error.what()};
    }
}

void CashDrawer::open_async(std::function<void(const DrawerResult&)> done) const {
    std::thread([self = *this, done = std::move(done)] {
        DrawerResult result = self.open();
        if (done) done(result);
    }).detach();
}

}  // namespace orvessa::devices
