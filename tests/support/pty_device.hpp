// A pseudo-terminal pair: the program opens the terminal side as a serial port, the test plays the device.
#pragma once
#include <string>

namespace orvessa::testing {

class PtyDevice {
public:
    PtyDevice();
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // The name the program opens, e.g. /dev/pts/3.
    const std::string& port() const { return m_port; }
    // Reads what the program sent until `count` bytes came or `timeout_ms` passed.
    std::string read(size_t count, int timeout_ms);
    void write(const std::string& bytes);

private:
    int m_device = -1;    // our side
    int m_terminal = -1;  // kept open so that the terminal side survives the program closing it
    std::string m_port;
};

}  // namespace orvessa::testing
