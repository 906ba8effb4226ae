// Drawer kick commands, scale line parameters and the port list.
#include "devices/hardware/serial_line.hpp"

#include <QSerialPortInfo>

namespace orvessa::devices {

SerialLine scale_line(const std::string& protocol) {
    if (protocol == "cas") return {9600, 7, 2};
    return {9600, 8, 1};  // generic, toledo, digi and anything unknown
}

std::string drawer_kick_bytes(const std::string& drawer_type) {
    if (drawer_type == "epson") return std::string("\x1b\x70\x00\x19\xfa", 5);
    if (drawer_type == "star") return std::string("\x07", 1);
    if (drawer_type == "bixolon") return std::string("\x1b\x70\x00\x32\x32", 5);
    return std::string("\x1b\x70\x00\x32\xff", 5);  // generic
}

std::vector<std::pair<std::string, std::string>> get_ports() {
    std::vector<std::pair<std::string, std::string>> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.emplace_back(info.systemLocation().toStdString(), info.description().toStdString());
    return ports;
}

bool check_serial_available() { return true; }  // Qt SerialPort is linked in

}  // namespace orvessa::devices
