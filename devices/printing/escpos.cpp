// ESC/POS command bytes.
#include "devices/printing/escpos.hpp"

#include <stdexcept>

namespace orvessa::devices {

namespace {
constexpr char ESC = 0x1b;
constexpr char GS = 0x1d;
}  // namespace

EscPos& EscPos::initialise() {
    m_bytes += {ESC, '@'};
    return *this;
}

EscPos& EscPos::right_justify() {
    m_bytes += {ESC, 'a', 2};
    return *this;
}

EscPos& EscPos::raw(std::string_view bytes) {
    m_bytes += bytes;
    return *this;
}

EscPos& EscPos::line_feed(int count) {
    m_bytes.append(static_cast<size_t>(count), '\n');
    return *this;
}

EscPos& EscPos::code128(std::string_view data) {
    if (data.size() > kMaxCode128Length) throw std::length_error("Code 128 data too long for GS k");
    m_bytes += {GS, 'H', 2, GS, 'w', 2, GS, 'h', 80, GS, 'k', 73};
    m_bytes.push_back(static_cast<char>(data.size() + 2));
    m_bytes += {'{', 'B'};
    m_bytes += data;
    return *this;
}

EscPos& EscPos::partial_cut() {
    m_bytes += {GS, 'V', 1};
    return *this;
}

}  // namespace orvessa::devices
