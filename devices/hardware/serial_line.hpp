// Serial line parameters of the drawer and the scale, and the machine's serial ports.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace orvessa::devices {

struct SerialLine {
    int baud = 9600;
    int data_bits = 8;
    int stop_bits = 1;  // no parity on any of them
};

// The line parameters of a scale protocol ("generic", "cas", "toledo", "digi"); unknown -> generic.
SerialLine scale_line(const std::string& protocol);

// The kick bytes of a drawer type ("epson", "star", "generic", "bixolon"); unknown -> generic.
std::string drawer_kick_bytes(const std::string& drawer_type);

// (device name, description) of every serial port; empty when they cannot be listed.
std::vector<std::pair<std::string, std::string>> get_ports();

bool check_serial_available();

}  // namespace orvessa::devices
