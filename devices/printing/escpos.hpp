// A small ESC/POS command writer: each call appends one command's bytes.
#pragma once
#include <string>
#include <string_view>

namespace orvessa::devices {

// Code 128 data longer than this does not fit GS k's one-byte length (data + the 2-byte code-set selector).
inline constexpr size_t kMaxCode128Length = 253;

// ESC p 0 25 250: pulse drawer pin 2 through the receipt printer.
inline constexpr std::string_view kPrinterDrawerKick{"\x1b\x70\x00\x19\xfa", 5};

class EscPos {
public:
    EscPos& initialise();               // ESC @
    EscPos& right_justify();            // ESC a 2
    EscPos& raw(std::string_view bytes);
    EscPos& line_feed(int count = 1);
    // GS H 2, GS w 2, GS h 80, then GS k 73 n {B data: Code 128 in code set B with the digits below.
    // Data must be ASCII and at most kMaxCode128Length long.
    EscPos& code128(std::string_view data);
    EscPos& partial_cut();              // GS V 1

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

}  // namespace orvessa::devices
