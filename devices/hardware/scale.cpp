// Asking the scale for a weight and reading the line it answers with.
#include "devices/hardware/scale.hpp"

#include <chrono>
#include <regex>
#include <thread>

#include "devices/hardware/serial_line.hpp"
#include "devices/hardware/serial_session.hpp"

namespace orvessa::devices {

namespace {

constexpr int kReadTimeoutMs = 2000;
constexpr int kWriteTimeoutMs = 1000;
constexpr auto kAnswerDelay = std::chrono::milliseconds(500);

// The printable ASCII of a line, trimmed; scales pad and frame their answers with other bytes.
std::string ascii_trimmed(const std::string& raw) {
    std::string text;
    for (unsigned char c : raw)
        if (c < 0x80) text.push_back(static_cast<char>(c));
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<double> parse_weight_line(std::string_view line) {
    static const std::regex kilograms(R"((\d+(?:\.\d+)?)\s*kg)", std::regex::icase);
    static const std::regex grams(R"((\d+(?:\.\d+)?)\s*g)", std::regex::icase);
    static const std::regex labelled(R"([WS]:?\s*(\d+(?:\.\d+)?))", std::regex::icase);
    static const std::regex bare(R"(\d+(?:\.\d+)?)");
    const std::string text(line);
    std::smatch match;
    if (std::regex_search(text, match, kilograms)) return std::stod(match[1]);
    if (std::regex_search(text, match, grams)) {
        const double value = std::stod(match[1]);
        return value > 100 ? value / 1000 : value;  // small "g" readings come from scales that mean kilograms
    }
    if (std::regex_search(text, match, labelled)) return std::stod(match[1]);
    if (std::regex_match(text, bare)) return std::stod(text);
    return std::nullopt;
}

Scale::Scale(std::string port, std::string protocol) : m_port(std::move(port)), m_protocol(std::move(protocol)) {}

WeightReading Scale::read_weight() {
    if (m_port.empty()) return {std::nullopt, "لم يتم تحديد منفذ الميزان"};
    try {
        std::string raw;
        {
            SerialSession session(m_port, scale_line(m_protocol));
            session.write("W\r\n", kWriteTimeoutMs);
            std::this_thread::sleep_for(kAnswerDelay);
            raw = session.read_line(kReadTimeoutMs);
        }
        std::optional<double> weight = parse_weight_line(ascii_trimmed(raw));
        if (!weight) return {std::nullopt, "لم يتم التعرف على تنسيق الوزن"};
        m_last_weight = weight;
        return {weight, "تم قراءة الوزن"};
    } catch (const SerialPortError& error) {
        return {std::nullopt, std::string("خطأ في المنفذ: ") + error.what()};
    } catch (const std::exception& error) {
        return {std::nullopt, std::string("خطأ: ") + error.what()};
    }
}

}  // namespace orvessa::devices
