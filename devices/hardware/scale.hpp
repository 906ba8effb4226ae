// A serial scale asked for its weight with "W\r\n".
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvessa::devices {

struct WeightReading {
    std::optional<double> weight;  // kilograms
    std::string message;
};

// Reads a weight from one scale line: "1.250kg", "1250 g" (over 100 g counts as grams), "W: 0.755", "0.500".
std::optional<double> parse_weight_line(std::string_view line);

class Scale {
public:
    explicit Scale(std::string port, std::string protocol = "generic");

    // Opens the port with the protocol's line, sends "W\r\n", waits half a second and reads one line
    // (2 seconds at most). Blocks the caller; never throws.
    WeightReading read_weight();

    std::optional<double> last_weight() const { return m_last_weight; }

private:
    std::string m_port;
    std::string m_protocol;
    std::optional<double> m_last_weight;
};

}  // namespace orvessa::devices
