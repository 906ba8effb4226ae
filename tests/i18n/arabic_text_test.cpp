// Arabic detection, transliteration and white-space folding.
#include <gtest/gtest.h>

#include "i18n/arabic_text.hpp"

using namespace orvessa::i18n;

// Checks the Arabic helpers on UTF-8 strings, comparing exact bytes. Rows of Arabic text and
// expected Latin feed one parameterised test of transliterate, so another letter or mark needs
// only another row. Plain tests then cover detection by code point range, folding of white space
// and input that is not valid UTF-8.
struct TransliterationCase {
    const char* arabic;
    const char* latin;
};

class Transliteration : public ::testing::TestWithParam<TransliterationCase> {};

TEST_P(Transliteration, MapsEachCharacterByTheTable) { EXPECT_EQ(transliterate(GetParam().arabic), GetParam().latin); }

// A letter may give two (ث becomes "th") and two letters may give the same one (س and ص both
// become "s"), so the Latin text cannot be turned back into Arabic.
INSTANTIATE_TEST_SUITE_P(Letters, Transliteration,
                         ::testing::Values(TransliterationCase{"ابتثجحخدذرزسشصضطظعغفقكلمنهوي", "abtthjhkhddhrzsshsdtzaghfqklmnhwy"},
                                           TransliterationCase{"أإآءؤئىة", "aiaaawyah"},
                                           TransliterationCase{"\xEF\xBB\xBB", "la"},            // lam-alef ligature U+FEFB
                                           TransliterationCase{"٠١٢٣٤٥٦٧٨٩", "0123456789"},
                                           TransliterationCase{"نعم، لا؛ ماذا؟", "nam, la; madha?"},
                                           TransliterationCase{"مَدْرَسَةٌ", "mdrsh"},           // vowel marks dropped
                                           TransliterationCase{"كـــبير", "kbyr"},               // tatweel dropped
                                           TransliterationCase{"Café 12 ✓ پ", "Café 12 ✓ پ"}));  // others unchanged

TEST(ArabicText, DetectsArabicByTheArabicBlock) {
    EXPECT_TRUE(contains_arabic("Total: الإجمالي"));
    EXPECT_TRUE(contains_arabic("؟"));                    // U+061F, inside the block
    EXPECT_FALSE(contains_arabic("Total 12.5 €"));
    EXPECT_FALSE(contains_arabic("\xEF\xBB\xBB"));         // a presentation form lies outside U+0600..U+06FF
    EXPECT_FALSE(contains_arabic(""));
}

TEST(ArabicText, CollapsesEveryRunOfWhiteSpaceAndTrims) {
    // The literal is split before "c" because a hex escape takes every hex digit that follows:
    // \xA0c would be read as one number.
    EXPECT_EQ(collapse_whitespace("  a \t\n b\xC2\xA0\xC2\xA0" "c  "), "a b c");  // no-break spaces count
    EXPECT_EQ(collapse_whitespace(" \t "), "");
    EXPECT_EQ(trim("\xC2\xA0 نص \n"), "نص");
}

TEST(ArabicText, CarriesBrokenUtf8ThroughUnchanged) {
    // 0xFF occurs nowhere in UTF-8, and 0xC3 opens a two-byte sequence that the end of the string
    // cuts off.
    std::string broken = "ab\xFF\xC3";
    EXPECT_EQ(transliterate(broken), broken);
    EXPECT_EQ(collapse_whitespace(broken), broken);
    EXPECT_EQ(code_point_count("aبc"), 3u);
}
