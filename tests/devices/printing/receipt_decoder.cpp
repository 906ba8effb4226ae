// The test side of the receipt stream: an independent reading through iconv, FriBidi and Qt's NFKC.
#include "tests/devices/printing/receipt_decoder.hpp"

#include <fribidi.h>
#include <iconv.h>

#include <QString>
#include <stdexcept>

namespace orvessa::testing {

namespace {

std::string utf8_of(const std::u32string& text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

bool has_arabic(const std::u32string& text) {
    for (char32_t c : text)
        if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0xFE70 && c <= 0xFEFC)) return true;
    return false;
}

// Visual order back to logical order: the bidirectional algorithm again over the visual line (mirroring and
// reordering only: the glyphs are shaped already, and shaping them as if logical would join wrong pairs).
std::u32string to_logical(const std::u32string& visual) {
    if (!has_arabic(visual)) return visual;
    std::vector<FriBidiChar> text(visual.begin(), visual.end());
    const auto length = static_cast<FriBidiStrIndex>(text.size());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    fribidi_get_bidi_types(text.data(), length, types.data());
    fribidi_get_bracket_types(text.data(), length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_RTL;
    if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()))
        throw std::runtime_error("bidi levels failed");
    fribidi_shape_mirroring(levels.data(), length, text.data());
    if (!fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), length, 0, direction, levels.data(), text.data(), nullptr))
        throw std::runtime_error("bidi reordering failed");
    return std::u32string(text.begin(), text.end());
}

std::string plain_letters(const std::u32string& text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()))
        .normalized(QString::NormalizationForm_KC)
        .toStdString();
}

}  // namespace

std::u32string iconv_ibm864(const std::string& bytes) {
    std::u32string out;
    iconv_t converter = iconv_open("UTF-32LE", "IBM864");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no IBM864");
    for (char byte : bytes) {
        char in[1] = {byte};
        char32_t decoded = 0;
        char* in_ptr = in;
        size_t in_left = 1;
        char* out_ptr = reinterpret_cast<char*>(&decoded);
        size_t out_left = sizeof decoded;
        if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) decoded = 0xFFFD;
        out.push_back(decoded);
    }
    iconv_close(converter);
    return out;
}

std::string printable_form(const std::string& utf8_line) {
    std::u32string text = QString::fromStdString(utf8_line).toStdU32String();
    std::u32string kept;
    for (char32_t c : text) {
        if ((c >= 0x064B && c <= 0x0652 && c != 0x0651) || c == 0x0670) continue;
        kept.push_back(c == 0x0625 ? 0x0627 : c);
    }
    return utf8_of(kept);
}

DecodedReceipt decode_receipt(const std::string& bytes) {
    DecodedReceipt receipt;
    std::string pending;
    auto flush_text = [&] {
        size_t start = 0;
        while (start < pending.size()) {
            size_t end = pending.find('\n', start);
            if (end == std::string::npos) throw std::runtime_error("text not ended by a line feed");
            receipt.lines.push_back(plain_letters(to_logical(iconv_ibm864(pending.substr(start, end - start)))));
            start = end + 1;
        }
        receipt.raw_text += pending;
        pending.clear();
    };
    auto byte_at = [&](size_t i) {
        if (i >= bytes.size()) throw std::runtime_error("command cut short");
        return static_cast<unsigned char>(bytes[i]);
    };
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = byte_at(i);
        if (c != 0x1B && c != 0x1D) {
            pending.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        flush_text();
        const unsigned char op = byte_at(i + 1);
        if (c == 0x1B && op == '@') {
            receipt.commands.push_back({"init", 0, {}});
            i += 2;
        } else if (c == 0x1B && op == 'a') {
            receipt.commands.push_back({"justify", byte_at(i + 2), {}});
            i += 3;
        } else if (c == 0x1D && (op == 'H' || op == 'w' || op == 'h' || op == 'V')) {
            const char* name = op == 'H' ? "hri" : op == 'w' ? "module_width" : op == 'h' ? "height" : "cut";
            receipt.commands.push_back({name, byte_at(i + 2), {}});
            i += 3;
        } else if (c == 0x1D && op == 'k' && byte_at(i + 2) == 73) {
            const int n = byte_at(i + 3);
            if (i + 4 + static_cast<size_t>(n) > bytes.size()) throw std::runtime_error("barcode data cut short");
            receipt.commands.push_back({"code128", n, bytes.substr(i + 4, static_cast<size_t>(n))});
            i += 4 + static_cast<size_t>(n);
        } else {
            throw std::runtime_error("unknown command " + std::to_string(c) + " " + std::to_string(op));
        }
    }
    flush_text();
    return receipt;
}

}  // namespace orvessa::testing
