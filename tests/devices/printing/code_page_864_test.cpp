// Code page 864: our table against the system's iconv, and every Arabic letter printable in every position.
#include <gtest/gtest.h>

#include <QString>

#include "devices/printing/code_page_864.hpp"
#include "devices/printing/printer_arabic.hpp"
#include "tests/devices/printing/receipt_decoder.hpp"

namespace orvessa::testing {
namespace {

using devices::cp864_byte;
using devices::encode_cp864;
using devices::shape_for_printer;

std::string utf8(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

TEST(CodePage864Test, EveryByteIconvKnowsEncodesBackToThatByte) {
    int checked = 0;
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        if (byte == 0x7F || byte == '%') continue;  // iconv reads "%" as the Arabic percent sign
        const char32_t c = iconv_ibm864(std::string(1, static_cast<char>(byte)))[0];
        if (c == 0xFFFD) continue;
        ++checked;
        ASSERT_EQ(cp864_byte(c), static_cast<unsigned char>(byte)) << "U+" << std::hex << static_cast<uint32_t>(c);
        EXPECT_EQ(encode_cp864(utf8(c)), std::string(1, static_cast<char>(byte)));
    }
    EXPECT_GT(checked, 200);
}

TEST(CodePage864Test, EveryArabicLetterPrintsInEveryPositionAsThatLetter) {
    const std::string beh = "ب";
    for (char32_t letter = 0x0621; letter <= 0x064A; ++letter) {
        if (letter >= 0x063B && letter <= 0x0640) continue;  // unassigned and the tatweel
        const std::string l = utf8(letter);
        // Alone, after a joining letter, before one, and between two: all four contextual forms.
        for (const std::string& word : {l, beh + l, l + beh, beh + l + beh}) {
            const std::string bytes = encode_cp864(shape_for_printer(word));
            EXPECT_EQ(bytes.find('?'), std::string::npos) << word;
            const std::u32string decoded = iconv_ibm864(bytes);
            const std::u32string plain =
                QString::fromUcs4(decoded.data(), static_cast<qsizetype>(decoded.size())).normalized(QString::NormalizationForm_KC).toStdU32String();
            const char32_t expected = letter == 0x0625 ? 0x0627 : letter;  // the code page has no alef with hamza below
            EXPECT_NE(plain.find(expected), std::u32string::npos) << word;
        }
    }
}

TEST(CodePage864Test, LamAlefLigaturesPrintAsLigatures) {
    for (const char* word : {"لا", "بلا", "لأ", "بلأ", "لآ", "لإ"}) {
        const std::string bytes = encode_cp864(shape_for_printer(word));
        EXPECT_EQ(bytes.find('?'), std::string::npos) << word;
        EXPECT_EQ(static_cast<qsizetype>(iconv_ibm864(bytes).size()), QString::fromUtf8(word).size() - 1) << word;  // one glyph for the pair
    }
}

TEST(CodePage864Test, CharactersWithoutArabicCounterpartBecomeQuestionMarks) {
    struct Case {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {Case{"₪", "?"}, Case{"a€b", "a?b"}, Case{"\xff", "?"}, Case{"ok 12.50", "ok 12.50"}})
        EXPECT_EQ(encode_cp864(c.text), c.expected) << c.text;
    // Vowel marks cannot be stacked by the printer: they are left out rather than printed as "?".
    EXPECT_EQ(encode_cp864(shape_for_printer("شكراً")).find('?'), std::string::npos);
}

TEST(CodePage864Test, TextWithoutArabicIsNotReordered) {
    EXPECT_EQ(shape_for_printer("1 x 10.00 = 10.00 (ILS)"), "1 x 10.00 = 10.00 (ILS)");
}

}  // namespace
}  // namespace orvessa::testing
