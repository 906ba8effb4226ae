// Arabic detection, transliteration and white-space folding over UTF-8 text.
#include "i18n/arabic_text.hpp"

#include <cstdint>

namespace orvessa::i18n {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at `pos` and advances it; a malformed byte decodes as kInvalid and
// advances by one, so broken input is carried through unchanged instead of being lost.
char32_t next_code_point(std::string_view text, size_t& pos) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return kInvalid;
    }
    char32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        unsigned char follow = byte(pos + i);
        if ((follow & 0xC0) != 0x80) {
            ++pos;
            return kInvalid;
        }
        value = (value << 6) | (follow & 0x3F);
    }
    pos += length;
    return value;
}

bool is_unicode_space(char32_t c) {
    // The characters Unicode marks as white space, plus the ASCII separators that count as such.
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

const char* transliteration_of(char32_t c) {
    switch (c) {
        case U'ا': case U'أ': case U'ء': case U'ع': case U'ى': return "a";
        case U'إ': return "i";
        case U'آ': return "aa";
        case U'ب': return "b";
        case U'ت': case U'ط': return "t";
        case U'ث': return "th";
        case U'ج': return "j";
        case U'ح': case U'ه': case U'ة': return "h";
        case U'خ': return "kh";
        case U'د': case U'ض': return "d";
        case U'ذ': return "dh";
        case U'ر': return "r";
        case U'ز': case U'ظ': return "z";
        case U'س': case U'ص': return "s";
        case U'ش': return "sh";
        case U'غ': return "gh";
        case U'ف': return "f";
        case U'ق': return "q";
        case U'ك': return "k";
        case U'ل': return "l";
        case U'م': return "m";
        case U'ن': return "n";
        case U'و': case U'ؤ': return "w";
        case U'ي': case U'ئ': return "y";
        case 0xFEFB: return "la";  // lam-alef ligature
        case U'،': return ",";
        case U'؛': return ";";
        case U'؟': return "?";
        default: return nullptr;
    }
}

}  // namespace

bool contains_arabic(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = next_code_point(text, pos);
        if (c >= 0x0600 && c <= 0x06FF) return true;
    }
    return false;
}

std::string transliterate(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        size_t start = pos;
        char32_t c = next_code_point(text, pos);
        if ((c >= 0x064B && c <= 0x0652) || c == 0x0640) continue;  // vowel marks and tatweel
        if (c >= 0x0660 && c <= 0x0669) {
            out += static_cast<char>('0' + (c - 0x0660));
        } else if (const char* latin = transliteration_of(c)) {
            out += latin;
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

std::string collapse_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    for (size_t pos = 0; pos < text.size();) {
        size_t start = pos;
        char32_t c = next_code_point(text, pos);
        if (c != kInvalid && is_unicode_space(c)) {
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out += ' ';
        pending_space = false;
        out.append(text.substr(start, pos - start));
    }
    return out;
}

std::string trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    // Trimming by code point keeps multi-byte spaces (no-break space...) from surviving at the ends.
    while (begin < end) {
        size_t pos = begin;
        char32_t c = next_code_point(text, pos);
        if (c == kInvalid || !is_unicode_space(c)) break;
        begin = pos;
    }
    while (end > begin) {
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        size_t pos = start;
        char32_t c = next_code_point(text, pos);
        if (c == kInvalid || pos != end || !is_unicode_space(c)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

size_t code_point_count(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
    return count;
}

}  // namespace orvessa::i18n
