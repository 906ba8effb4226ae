// `t` and `tr`: the shipped table, the literal map and their fallbacks in both languages.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "i18n/language.hpp"
#include "i18n/literal_map.hpp"
#include "i18n/translate.hpp"
#include "tests/i18n/language_fixture.hpp"
#include "tests/support/temp_dir.hpp"

using namespace orvessa::i18n;
using orvessa::testing::LanguageTest;

// Checks how a key or an Arabic literal becomes the text on screen. The functions t, tr, tr_name
// and tr_sentence follow one process-wide language, so their tests use LanguageTest, whose
// TearDown restores Arabic and lets the next test start from it. The rules beneath them, such as
// fallback order, map precedence and quote stripping, are tested on small tables and files made on
// the spot. The last tests hold the shipped table to its size, key shape and completeness.
TEST_F(LanguageTest, OnlyArabicAndEnglishCanBeSet) {
    EXPECT_EQ(get_language(), "ar");
    EXPECT_TRUE(is_rtl());
    set_language("fr");
    EXPECT_EQ(get_language(), "ar");
    set_language("en");
    EXPECT_EQ(get_language(), "en");
    EXPECT_FALSE(is_rtl());
    set_language("");
    set_language("EN ");
    EXPECT_EQ(get_language(), "en");
}

// The starting value holds in any order of tests, because the fixture puts the sign back after
// each one.
TEST_F(LanguageTest, CurrencyIsTheShekelSignUntilSet) {
    EXPECT_EQ(get_currency(), "₪");
    set_currency("ILS");
    EXPECT_EQ(get_currency(), "ILS");
}

struct KeyedCase {
    const char* key;
    const char* arabic;
    const char* english;
};

// Joins the parameter interface to the fixture; TestWithParam would bring in a second
// ::testing::Test base.
class KeyedText : public LanguageTest, public ::testing::WithParamInterface<KeyedCase> {};

TEST_P(KeyedText, FollowsTheLanguageAndFallsBackForMissingKeys) {
    // Arabic comes first because it is the language the fixture leaves active.
    EXPECT_EQ(t(GetParam().key), GetParam().arabic);
    set_language("en");
    EXPECT_EQ(t(GetParam().key), GetParam().english);
}

// A key with no entry shows itself in Arabic. In English its underscores become spaces, the ends
// are trimmed and the words are capitalised: "_weekly__summary_" gives "Weekly  Summary" with both
// inner spaces, while "nokey", having no underscore, stays as it is. An entry that is empty in
// both languages gives an empty text, not its key.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedText,
    ::testing::Values(KeyedCase{"login", "تسجيل الدخول", "Login"},
                      KeyedCase{"pay_and_finish", "دفع و إنهاء (F12)", "Pay & Finish (F12)"},
                      KeyedCase{"integrated_system", "نظام أورفيسا المتكامل", "orvessa Integrated System"},
                      KeyedCase{"backup_path", "مسار النسخ الاحتياطي", "Backup Path"},  // the later definition wins
                      KeyedCase{"made_in_palestine", "", ""},                          // empty in both
                      KeyedCase{"low_stock_alert", "low_stock_alert", "Low Stock Alert"},
                      KeyedCase{"_weekly__summary_", "_weekly__summary_", "Weekly  Summary"},
                      KeyedCase{"nokey", "nokey", "nokey"},
                      KeyedCase{"نقطة البيع", "نقطة البيع", "Point of Sale"}));  // an Arabic key goes through tr

TEST(TranslateKey, AnEmptyTextFallsBackToArabicThenEnglish) {
    TranslationTable table;
    table.define("only_ar", {"نص", ""});
    table.define("only_en", {"", "Text"});
    // Returns its input, so the results below show the table's choice alone.
    auto literal = [](std::string_view text) { return std::string(text); };
    EXPECT_EQ(translate_key(table, "only_ar", true, literal), "نص");
    EXPECT_EQ(translate_key(table, "only_en", false, literal), "Text");
    // The flag asks for Arabic; that text is empty here, so the English one is used.
    EXPECT_EQ(translate_key(table, "only_en", true, literal), "Text");
}

TEST_F(LanguageTest, TrChangesNothingWhileArabicIsActive) {
    EXPECT_EQ(tr("نقطة البيع"), "نقطة البيع");
    // An unknown text is not transliterated either, as it would be in English.
    EXPECT_EQ(tr("كلام غير معروف"), "كلام غير معروف");
}

TEST_F(LanguageTest, TrUsesTheExtraLiteralsOverTheTable) {
    set_language("en");
    EXPECT_EQ(tr("نقطة البيع"), "Point of Sale");
    EXPECT_EQ(tr("المستخدم"), "User");
    EXPECT_EQ(tr("معرف الجهاز (Machine ID):"), "Device ID (Machine ID):");
    EXPECT_EQ(tr("plain English"), "plain English");
    // The whole text wins over the known word inside it: the result is "Username", not a mix
    // containing "User".
    EXPECT_EQ(tr("اسم المستخدم"), "Username");  // from the table
}

// Outer spaces go and inner runs shrink to one. The known phrase is replaced and the words around
// it are spelled out letter by letter: فرع gives f-r-a, "fra", and الشمال gives a-l-sh-m-a-l,
// "alshmal".
TEST_F(LanguageTest, TrReplacesKnownPhrasesAndTransliteratesTheRest) {
    set_language("en");
    // "نقطة البيع" is known; "فرع" and "الشمال" are not.
    EXPECT_EQ(tr("  فرع   نقطة البيع  الشمال "), "fra Point of Sale alshmal");
    // The longer phrase wins over the shorter phrase it contains.
    EXPECT_EQ(tr("تقرير: العودة للوحة التحكم"), "tqryr: Back to Dashboard");
}

// Names and stored sentences: a seeded name shows its own English, anything a user typed stays as typed (no
// letter-by-letter transliteration), and a sentence is translated only when its wording is all the program's.
TEST_F(LanguageTest, NamesAndSentencesAreNeverTransliterated) {
    // One input with the results expected of tr_name and tr_sentence. They differ where known
    // phrases are joined by punctuation: a name must be known as a whole, while a sentence is
    // translated part by part and keeps its " - ".
    struct Case {
        const char* text;
        const char* name;
        const char* sentence;
    };
    set_language("en");
    for (const Case& c : {Case{"إيرادات المبيعات", "Sales Revenue", "Sales Revenue"},  // seeded chart name
                          Case{" رأس المال ", "Capital", "Capital"},
                          Case{"سارة يوسف", "سارة يوسف", "سارة يوسف"},               // a customer as typed
                          Case{"فرع نقطة البيع", "فرع نقطة البيع", "فرع نقطة البيع"},  // part known, part not
                          Case{"نقطة البيع - المستخدم", "نقطة البيع - المستخدم", "Point of Sale - User"},
                          Case{"Juice 1L", "Juice 1L", "Juice 1L"}}) {
        EXPECT_EQ(tr_name(c.text), c.name) << c.text;
        EXPECT_EQ(tr_sentence(c.text), c.sentence) << c.text;
    }
    // While Arabic is active, even fully known texts come back untouched.
    set_language("ar");
    EXPECT_EQ(tr_name("رأس المال"), "رأس المال");
    EXPECT_EQ(tr_sentence("نقطة البيع - المستخدم"), "نقطة البيع - المستخدم");
}

TEST(LiteralMap, TableTextsThenExtrasThenFileEntriesForNewTextsOnly) {
    TranslationTable table;
    table.define("a", {"نص", "First"});
    table.define("b", {"نص", "Second"});        // same Arabic: the first key wins
    table.define("c", {"قديم", "Old"});
    table.define("d", {"فارغ", ""});             // not mapped
    // The extra literal replaces "Old" from the table. The file's "File" is ignored because نص is
    // already mapped, and only جديد is added from it.
    LiteralMap map = build_literal_map(table, {{"قديم", "Replaced"}}, {{"نص", "File"}, {"جديد", "New"}});
    EXPECT_EQ(*map.find("نص"), "First");
    EXPECT_EQ(*map.find("قديم"), "Replaced");
    EXPECT_EQ(*map.find("جديد"), "New");
    // An unmapped text gives a null pointer, so a caller must test the result before using it.
    EXPECT_EQ(map.find("فارغ"), nullptr);
    // نص has 2 letters, قديم and جديد have 4 each. The tie goes to قديم, which entered the map
    // earlier, though جديد is lower in byte order.
    ASSERT_EQ(map.longest_first().size(), 3u);
    EXPECT_EQ(map.longest_first().front()->first, "قديم");  // 4 letters; ties keep map order
}

struct NormalizeCase {
    const char* raw;
    const char* normalized;
};
class LiteralNormalization : public ::testing::TestWithParam<NormalizeCase> {};
TEST_P(LiteralNormalization, TrimsAndStripsOnePairOfMatchingQuotes) {
    EXPECT_EQ(normalize_literal(GetParam().raw), GetParam().normalized);
}
// Spaces inside the quotes are trimmed too. Only the outer pair goes, so doubled quotes leave one
// pair; unequal quotes and a single quote character stay, and an empty quoted text becomes empty.
INSTANTIATE_TEST_SUITE_P(Cases, LiteralNormalization,
                         ::testing::Values(NormalizeCase{"  نص  ", "نص"}, NormalizeCase{"\" نص \"", "نص"},
                                           NormalizeCase{"' Text '", "Text"}, NormalizeCase{"\"\"نص\"\"", "\"نص\""},
                                           NormalizeCase{"\"نص'", "\"نص'"}, NormalizeCase{"\"", "\""},
                                           NormalizeCase{" '' ", ""}));

TEST(LiteralFile, ReadsNormalisedEntriesAndIgnoresWhatItCannotUse) {
    orvessa::testing::TempDir temp;
    auto path = temp.path() / kLiteralFileName;
    // Only the first entry counts: the others have a blank value, a blank key and a value that is
    // not a string. The temporary stream closes at the end of the statement, so the file is
    // complete before it is read.
    std::ofstream(path) << R"({" \"صباح الخير\" ": " 'Good morning' ", "فارغ": "  ", "   ": "x", "رقم": 5})";
    LiteralPairs entries = read_literal_file(path);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, "صباح الخير");
    EXPECT_EQ(entries[0].second, "Good morning");

    // An absent or unreadable file gives no entries and does not throw.
    EXPECT_TRUE(read_literal_file(temp.path() / "missing.json").empty());
    std::ofstream(temp.path() / "broken.json") << "{not json";
    EXPECT_TRUE(read_literal_file(temp.path() / "broken.json").empty());
}

// The seeded chart of accounts reads in English through the shipped literal file, which fills only texts that
// nothing else maps.
TEST_F(LanguageTest, TheShippedLiteralFileNamesTheChartOfAccounts) {
    set_language("en");
    for (const auto& [arabic, english] :
         {std::pair{"رأس المال", "Capital"}, {"إيرادات المبيعات", "Sales Revenue"}, {"البنك", "Bank"}})
        EXPECT_EQ(tr(arabic), english) << arabic;
    EXPECT_EQ(tr("المخزون"), "Inventory");  // the table's own word is kept
}

TEST(ShippedTable, HoldsEveryKeyWithTextsInBothLanguages) {
    const TranslationData& data = shipped_translations();
    // Exact counts, to be changed together with the shipped resource.
    EXPECT_EQ(data.table.size(), 626u);
    EXPECT_EQ(data.extra_literals.size(), 21u);
    // Lower-case words or digits joined by single underscores, with none at either end.
    const std::regex key_shape("[a-z0-9]+(_[a-z0-9]+)*");
    for (const auto& [key, texts] : data.table.entries()) {
        EXPECT_TRUE(std::regex_match(key, key_shape)) << key;
        // The one key that is meant to be empty in both languages.
        if (key == "made_in_palestine") continue;
        EXPECT_FALSE(texts.ar.empty()) << key;
        EXPECT_FALSE(texts.en.empty()) << key;
    }
}

// Unlike the literal file, the table must be well formed: a text in place of a pair, a number as
// the Arabic text and an absent block list each throw.
TEST(ShippedTable, AMalformedResourceIsRefused) {
    EXPECT_ANY_THROW(parse_translation_data(R"({"blocks": [{"k": "not a pair"}]})"));
    EXPECT_ANY_THROW(parse_translation_data(R"({"blocks": [{"k": {"ar": 1}}]})"));
    EXPECT_ANY_THROW(parse_translation_data(R"({"no_blocks": []})"));
}
