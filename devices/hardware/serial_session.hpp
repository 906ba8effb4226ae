// One short use of a serial port: opened with given line parameters, closed when the session ends.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "devices/hardware/serial_line.hpp"

class QSerialPort;

namespace orvessa::devices {

class SerialSession {
public:
    // Throws SerialPortError when the port cannot be opened.
    SerialSession(const std::string& port, const SerialLine& line);
    ~SerialSession();

    void write(std::string_view bytes, int timeout_ms);
    // Reads up to and including a line feed, or what came before `timeout_ms` ran out.
    std::string read_line(int timeout_ms);

private:
    std::unique_ptr<QSerialPort> m_port;
};

struct SerialPortError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace orvessa::devices
