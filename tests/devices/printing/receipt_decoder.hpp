// Reads an ESC/POS receipt stream back: its commands, and its text lines in reading order and plain letters.
#pragma once
#include <string>
#include <vector>

namespace orvessa::testing {

struct DecodedCommand {
    std::string name;     // "init", "justify", "hri", "module_width", "height", "code128", "cut"
    int argument = 0;     // the command's byte argument (for code128: the length byte n)
    std::string data;     // code128: the bytes after the length byte
};

struct DecodedReceipt {
    std::vector<DecodedCommand> commands;  // in stream order
    std::vector<std::string> lines;        // text between commands, split at line feeds, logical UTF-8
    std::string raw_text;                  // the text bytes as they were sent
};

// Text goes through the system's iconv IBM864 table, then (when it holds Arabic) back from visual to logical
// order, then presentation forms to plain letters (NFKC).
DecodedReceipt decode_receipt(const std::string& bytes);

// A line as the printer can show it: vowel marks dropped, alef with hamza below as plain alef.
std::string printable_form(const std::string& utf8_line);

// The system's iconv IBM864 decoding of one byte string (each undecodable byte as U+FFFD).
std::u32string iconv_ibm864(const std::string& bytes);

}  // namespace orvessa::testing
