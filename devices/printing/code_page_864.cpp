// Code page 864 as a table of our own: the characters of bytes 0x80..0xFF, 0 where the byte is unused.
#include "devices/printing/code_page_864.hpp"

#include <array>
#include <unordered_map>

namespace orvessa::devices {

namespace {

constexpr std::array<char32_t, 128> kHighHalf = {
    0x00B0, 0x00B7, 0x2219, 0x221A, 0x2592, 0x2500, 0x2502, 0x253C,  // 80
    0x2524, 0x252C, 0x251C, 0x2534, 0x2510, 0x250C, 0x2514, 0x2518,  // 88
    0x03B2, 0x221E, 0x03C6, 0x00B1, 0x00BD, 0x00BC, 0x2248, 0x00AB,  // 90
    0x00BB, 0xFEF7, 0xFEF8, 0x0000, 0x0000, 0xFEFB, 0xFEFC, 0x0000,  // 98
    0x00A0, 0x00AD, 0xFE82, 0x00A3, 0x00A4, 0xFE84, 0x0000, 0x0000,  // A0
    0xFE8E, 0xFE8F, 0xFE95, 0xFE99, 0x060C, 0xFE9D, 0xFEA1, 0xFEA5,  // A8
    0x0660, 0x0661, 0x0662, 0x0663, 0x0664, 0x0665, 0x0666, 0x0667,  // B0
    0x0668, 0x0669, 0xFED1, 0x061B, 0xFEB1, 0xFEB5, 0xFEB9, 0x061F,  // B8
    0x00A2, 0xFE80, 0xFE81, 0xFE83, 0xFE85, 0xFECA, 0xFE8B, 0xFE8D,  // C0
    0xFE91, 0xFE93, 0xFE97, 0xFE9B, 0xFE9F, 0xFEA3, 0xFEA7, 0xFEA9,  // C8
    0xFEAB, 0xFEAD, 0xFEAF, 0xFEB3, 0xFEB7, 0xFEBB, 0xFEBF, 0xFEC1,  // D0
    0xFEC5, 0xFECB, 0xFECF, 0x00A6, 0x00AC, 0x00F7, 0x00D7, 0xFEC9,  // D8
    0x0640, 0xFED3, 0xFED7, 0xFEDB, 0xFEDF, 0xFEE3, 0xFEE7, 0xFEEB,  // E0
    0xFEED, 0xFEEF, 0xFEF3, 0xFEBD, 0xFECC, 0xFECE, 0xFECD, 0xFEE1,  // E8
    0xFE7D, 0x0651, 0xFEE5, 0xFEE9, 0xFEEC, 0xFEF0, 0xFEF2, 0xFED0,  // F0
    0xFED5, 0xFEF5, 0xFEF6, 0xFEDD, 0xFED9, 0xFEF1, 0x25A0, 0x0000,  // F8
};

const std::unordered_map<char32_t, unsigned char>& reverse_table() {
    static const std::unordered_map<char32_t, unsigned char> table = [] {
        std::unordered_map<char32_t, unsigned char> built;
        for (size_t i = 0; i < kHighHalf.size(); ++i)
            if (kHighHalf[i] != 0) built.emplace(kHighHalf[i], static_cast<unsigned char>(0x80 + i));
        built.emplace(U'\u066A', '%');  // the Arabic percent sign shares the byte of "%"
        return built;
    }();
    return table;
}

// Arabic Presentation Forms-B from U+FE80 on, one group per letter: isolated, final, then initial and medial
// for the letters that join on both sides.
struct LetterForms {
    char32_t isolated;
    int count;
};

constexpr LetterForms kLetters[] = {
    {0xFE80, 1}, {0xFE81, 2}, {0xFE83, 2}, {0xFE85, 2}, {0xFE87, 2}, {0xFE89, 4}, {0xFE8D, 2}, {0xFE8F, 4},
    {0xFE93, 2}, {0xFE95, 4}, {0xFE99, 4}, {0xFE9D, 4}, {0xFEA1, 4}, {0xFEA5, 4}, {0xFEA9, 2}, {0xFEAB, 2},
    {0xFEAD, 2}, {0xFEAF, 2}, {0xFEB1, 4}, {0xFEB5, 4}, {0xFEB9, 4}, {0xFEBD, 4}, {0xFEC1, 4}, {0xFEC5, 4},
    {0xFEC9, 4}, {0xFECD, 4}, {0xFED1, 4}, {0xFED5, 4}, {0xFED9, 4}, {0xFEDD, 4}, {0xFEE1, 4}, {0xFEE5, 4},
    {0xFEE9, 4}, {0xFEED, 2}, {0xFEEF, 2}, {0xFEF1, 4}, {0xFEF5, 2}, {0xFEF7, 2}, {0xFEF9, 2}, {0xFEFB, 2},
};

enum Form { kIsolated = 0, kFinal = 1, kInitial = 2, kMedial = 3 };

bool in_table(char32_t character) { return cp864_byte(character).has_value(); }

// Letters the code page has in no form at all, folded to the nearest letter it has.
char32_t plain_letter(char32_t isolated) {
    switch (isolated) {
        case 0xFE87: return 0xFE8D;  // alef with hamza below -> alef
        case 0xFEF9: return 0xFEFB;  // lam-alef with hamza below -> lam-alef
        default: return isolated;
    }
}

// Vowel marks (fathatan .. sukun, superscript alef): the printer has no way to stack them.
bool is_vowel_mark(char32_t character) {
    return (character >= 0x064B && character <= 0x0652 && character != 0x0651) || character == 0x0670;
}

}  // namespace

std::optional<unsigned char> cp864_byte(char32_t character) {
    if (character < 0x80) return static_cast<unsigned char>(character);
    const auto& table = reverse_table();
    auto found = table.find(character);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

char32_t cp864_character(unsigned char byte) {
    if (byte < 0x80) return byte == '%' ? U'\u066A' : byte;
    const char32_t character = kHighHalf[byte - 0x80];
    return character == 0 ? U'\uFFFD' : character;
}

// The isolated presentation form of a plain letter (U+0621..U+063A, U+0641..U+064A: the groups above in order).
static std::optional<char32_t> isolated_form(char32_t letter) {
    if (letter >= 0x0621 && letter <= 0x063A) return kLetters[letter - 0x0621].isolated;
    if (letter >= 0x0641 && letter <= 0x064A) return kLetters[26 + (letter - 0x0641)].isolated;
    return std::nullopt;
}

char32_t fold_to_cp864_form(char32_t character) {
    if (in_table(character)) return character;
    // A letter the shaper left plain (hamza has no joining forms to take) prints as its isolated form.
    if (std::optional<char32_t> isolated = isolated_form(character)) return fold_to_cp864_form(*isolated);
    // Alef maksura joined on its left side takes forms outside the Arabic block.
    if (character == 0xFBE8) return fold_to_cp864_form(0xFEEF);
    if (character == 0xFBE9) return fold_to_cp864_form(0xFEF0);
    for (const LetterForms& letter : kLetters) {
        if (character < letter.isolated || character >= letter.isolated + static_cast<char32_t>(letter.count)) continue;
        const int form = static_cast<int>(character - letter.isolated);
        // The nearest forms first: a final form to the isolated one, a medial form to the initial one.
        static constexpr int kStandIns[4][3] = {
            {kIsolated, kInitial, kFinal}, {kIsolated, kInitial, kMedial}, {kIsolated, kMedial, kFinal},
            {kInitial, kIsolated, kFinal}};
        for (int stand_in : kStandIns[form]) {
            if (stand_in >= letter.count) continue;
            const char32_t candidate = letter.isolated + static_cast<char32_t>(stand_in);
            if (in_table(candidate)) return candidate;
        }
        const char32_t plain = plain_letter(letter.isolated);
        if (plain != letter.isolated) return fold_to_cp864_form(form == kFinal ? plain + 1 : plain);
        return character;
    }
    return character;
}

std::string encode_cp864(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > utf8.size()) {  // a stray byte: not a character at all
            out.push_back('?');
            ++i;
            continue;
        }
        char32_t character = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) character = (character << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (is_vowel_mark(character) || character == 0xFEFF || character == 0x200F || character == 0x200E) continue;
        const auto byte = cp864_byte(fold_to_cp864_form(character));
        out.push_back(byte ? static_cast<char>(*byte) : '?');
    }
    return out;
}

}  // namespace orvessa::devices
