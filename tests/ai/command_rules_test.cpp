// The assistant's local classifier: keyword rules, the category and product parsers, and the text helpers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ai/assistant_text.hpp"
#include "ai/command_rules.hpp"

namespace orvessa::ai {
namespace {

// Checks how typed text becomes a request without a model, using free functions alone: no store
// and no service. A table of texts goes through match_keyword_rule and then parse_locally, and the
// parser tests look at the args and confidence that come out. The last tests cover the text
// helpers: lookup normalisation, the similarity ratio and taking JSON out of a longer answer.
struct RuleCase {
    const char* text;
    const char* action;  // "" when no local rule may take the text (it goes on to the model)
};

class KeywordRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(KeywordRuleTest, SelectsTheActionOfTheFirstMatchingRule) {
    const RuleCase& c = GetParam();
    // The keyword rules get the text first and the parsers see only what those leave, so a case
    // passes through both functions.
    std::optional<Json> request = match_keyword_rule(c.text);
    if (!request) request = parse_locally(c.text);
    // An empty action means that both functions must decline. The early return keeps the code
    // below from dereferencing an empty optional.
    if (std::string(c.action).empty()) {
        EXPECT_FALSE(request) << c.text << " was taken as " << (request ? request->dump() : "");
        return;
    }
    ASSERT_TRUE(request) << c.text;
    EXPECT_EQ((*request)["action"], c.action) << c.text;
    // raw is the text as typed: "  UNDO last  " matches after trimming and case folding but keeps
    // its blanks and capitals here.
    EXPECT_EQ((*request)["raw"], c.text);
}

// Each case becomes a test of its own, numbered by its position, so a case added in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Rules, KeywordRuleTest,
    ::testing::Values(
        // "bank reconciliation" comes before the broader "reconcile" of period close.
        RuleCase{"show the bank reconciliation", "bank_reconciliation_ai"}, RuleCase{"reconcile the books", "period_close_ai"},
        RuleCase{"حالة التسوية البنكية", "bank_reconciliation_ai"}, RuleCase{"تسوية الحسابات", "period_close_ai"},
        RuleCase{"Reorder plan please", "reorder_brain"}, RuleCase{"cashflow for 90 days", "cashflow_90d"},
        RuleCase{"gift cards", "gift_cards"}, RuleCase{"aging analysis", "aging_ai"}, RuleCase{"negative stock", "stock_anomalies_ai"},
        RuleCase{"احتيال", "fraud_guard"}, RuleCase{"فهم الأرقام", "explain_business_health"},
        // "undo" only as the whole text (trimmed, any case).
        RuleCase{"undo", "undo_last_action"}, RuleCase{"  UNDO last  ", "undo_last_action"}, RuleCase{"تراجع", "undo_last_action"},
        RuleCase{"undo the change to the menu", ""}, RuleCase{"please undo", ""},
        // A category request that names a product field is not a category request: it falls to the product rule.
        RuleCase{"add category: Drinks", "add_category"}, RuleCase{"أضف صنف قهوة سعر 5", "add_product"},
        RuleCase{"add category drinks price 5", ""}, RuleCase{"what is the weather", ""}));

TEST(LocalParsers, CategoryNameComesAfterTheSignOrAfterVerbAndNoun) {
    // With a sign, the name starts after it and ends at the comma, so "please" is left out.
    EXPECT_EQ((*parse_category_request("add category: Hot Drinks, please"))["args"]["name"], "Hot Drinks");
    EXPECT_EQ((*parse_category_request("أضف تصنيف مشروبات باردة"))["args"]["name"], "مشروبات باردة");
    // Stray marks around the name are trimmed: "- Snacks |" gives "Snacks".
    auto request = parse_category_request("create category = - Snacks |");
    ASSERT_TRUE(request);
    EXPECT_EQ((*request)["args"]["name"], "Snacks");
    EXPECT_DOUBLE_EQ((*request)["confidence"].get<double>(), 0.9);
    EXPECT_FALSE(parse_category_request("new category"));  // no name: no match
}

TEST(LocalParsers, ProductFieldsAreReadFromEnglishAndArabic) {
    // Each value ends where the next field word or a comma begins. The barcode stays text, so
    // "123-A" keeps its hyphen and letter.
    Json english = *parse_product_request("add product Coffee price 12 barcode 123-A qty 5 unit box, category hot");
    EXPECT_EQ(english["action"], "add_product");
    EXPECT_EQ(english["args"]["name"], "Coffee");  // the case of the name is kept
    EXPECT_DOUBLE_EQ(english["args"]["sell_price"].get<double>(), 12);
    EXPECT_EQ(english["args"]["barcode"], "123-A");
    EXPECT_DOUBLE_EQ(english["args"]["stock_qty"].get<double>(), 5);
    EXPECT_EQ(english["args"]["unit"], "box");
    EXPECT_EQ(english["args"]["category_name"], "hot");
    // A request with a price scores 0.86; the one without a price in the next test scores 0.76.
    EXPECT_DOUBLE_EQ(english["confidence"].get<double>(), 0.86);

    // The comma in 12,5 is a decimal sign, the name may have two words, and the closing word for
    // "service" sets is_service to 1.
    Json arabic = *parse_product_request("اضف منتج شاي أخضر سعر بيع 12,5 تكلفة 8 كمية 3 خدمة");
    EXPECT_EQ(arabic["args"]["name"], "شاي أخضر");
    EXPECT_DOUBLE_EQ(arabic["args"]["sell_price"].get<double>(), 12.5);
    EXPECT_DOUBLE_EQ(arabic["args"]["cost_price"].get<double>(), 8);
    EXPECT_DOUBLE_EQ(arabic["args"]["stock_qty"].get<double>(), 3);
    EXPECT_EQ(arabic["args"]["is_service"], 1);

    // Both phrases contain "price", so the word before it decides the field: 4 goes to sell_price
    // and 2 to cost_price.
    Json selling = *parse_product_request("add item Tea selling price 4 cost price 2");
    EXPECT_DOUBLE_EQ(selling["args"]["sell_price"].get<double>(), 4);
    EXPECT_DOUBLE_EQ(selling["args"]["cost_price"].get<double>(), 2);
}

TEST(LocalParsers, ProductWithoutPriceOrNameGetsTheRulesFallbacks) {
    Json no_price = *parse_product_request("add product Tea");
    EXPECT_DOUBLE_EQ(no_price["confidence"].get<double>(), 0.76);
    // Indexing a non-const Json adds a missing key as null, so this line holds for a null and for
    // an absent barcode alike; contains() below tells the two apart.
    EXPECT_TRUE(no_price["args"]["barcode"].is_null());
    // No quantity written: none is sent, so an existing product keeps its stock.
    EXPECT_FALSE(no_price["args"].contains("stock_qty"));
    // The barcode supplies the missing name. With neither a name nor a barcode, as in the next
    // line, nothing matches.
    EXPECT_EQ((*parse_product_request("new item barcode: 555"))["args"]["name"], "Product 555");
    EXPECT_FALSE(parse_product_request("new item"));
}

TEST(AssistantText, NormalisationFoldsArabicSpellingVariants) {
    const std::string plain = normalize_lookup("قهوة عربية");
    // The variants differ in final letter, vowel marks, doubling sign and blanks, and all have to
    // fold to one key.
    for (const char* variant : {"قهوه عربيه", "  قَهْوَةٌ   عربيّة ", "قهوة عربية"}) EXPECT_EQ(normalize_lookup(variant), plain) << variant;
    EXPECT_EQ(normalize_lookup("إرز"), normalize_lookup("أرز"));
    // Alef with madda or hamza becomes bare alef; in the next line a final alef maksura becomes
    // ya.
    EXPECT_EQ(normalize_lookup("آرز"), "ارز");
    EXPECT_EQ(normalize_lookup("مستشفى"), "مستشفي");
    EXPECT_EQ(normalize_lookup(" Green\tTEA "), "green tea");
}

// The ratio is 2M / T, where T is the length of both texts together. M is found by taking the
// longest common block and repeating on the pieces to its left and right. Order counts: after
// "app", "le" against "el" gives one more match, not two.
TEST(AssistantText, SimilarityIsTheRatcliffObershelpRatio) {
    EXPECT_DOUBLE_EQ(similarity("abcd", "bcde"), 0.75);   // "bcd": 2 x 3 / 8
    EXPECT_DOUBLE_EQ(similarity("apple", "appel"), 0.8);  // "app" then "l": 2 x 4 / 10
    EXPECT_DOUBLE_EQ(similarity("قهوه", "قهوه"), 1.0);     // characters, not bytes
    EXPECT_DOUBLE_EQ(similarity("abc", "xyz"), 0.0);
}

TEST(AssistantText, JsonIsTakenFromAFenceElseFromTheOutermostBraces) {
    EXPECT_EQ(extract_json_object("Here:\n```JSON\n{\"action\":\"sales_summary\"}\n```\nbye")["action"], "sales_summary");
    // The args object is nested, so stopping at the first closing brace would cut the JSON short;
    // the last one is the end.
    EXPECT_EQ(extract_json_object("ok {\"action\": \"fraud_guard\", \"args\": {\"days\": 3}} done")["args"]["days"], 3);
    // Text without JSON, broken JSON and an array all give an empty object, so a caller tests
    // empty() and needs no catch.
    EXPECT_TRUE(extract_json_object("no json here").empty());
    EXPECT_TRUE(extract_json_object("{broken").empty());
    EXPECT_TRUE(extract_json_object("[1, 2]").empty());
}

}  // namespace
}  // namespace orvessa::ai
