// Making a model's reading of a purchase document consistent before anything is booked, and the model
// candidates tried for a configured model.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ai/assistant_settings.hpp"
#include "ai/model_client.hpp"
#include "ai/purchase_documents.hpp"

namespace orvessa::ai {
namespace {

// Feeds hand-written JSON readings to the two normalizers and a configured name to the candidate
// list, then checks the values that come out. Items are completed one by one from whichever
// figures they carry, and the document's sums are completed from the items and the given total or
// tax. Language and currency come from the AssistantSettings passed in, so each case builds its
// own and shares no state with the others.
TEST(PurchaseAnalysis, ItemsTakeAlternativeNamesAndMissingFiguresAreComputed) {
    AssistantSettings english;
    english.language = "en";
    Json items = normalize_purchase_items(Json::parse(R"([
        {"product_name": "Tea", "qty": "3", "price": 2.5, "code": "", "category": "Drinks"},
        {"name": "Sugar", "quantity": 4, "total": 10},
        {"name": "Refund line", "quantity": -2, "unit_price": 5},
        {"name": "Free sample", "quantity": 1, "unit_price": -3},
        {"name": "", "quantity": 1, "unit_price": 1},
        "not an item"])"),
                                          english);
    // The negative quantity became 0 and its line was dropped, as was the nameless one; a negative price is 0.
    ASSERT_EQ(items.size(), 3u);
    // The quantity arrives as the string "3" and still counts as a number: 3 * 2.5 = 7.5.
    EXPECT_DOUBLE_EQ(items[0]["total"].get<double>(), 7.5);
    EXPECT_TRUE(items[0]["barcode"].is_null());
    EXPECT_EQ(items[0]["category_name"], "Drinks");
    EXPECT_EQ(items[0]["unit"], "Piece");
    EXPECT_DOUBLE_EQ(items[1]["unit_price"].get<double>(), 2.5);  // 10 / 4
    // Index 2 is the fourth input entry: the refund line before it was dropped and the rest kept
    // their order.
    EXPECT_DOUBLE_EQ(items[2]["unit_price"].get<double>(), 0);
    EXPECT_EQ(normalize_purchase_items(Json::array({{{"name", "x"}, {"quantity", 1}}}), AssistantSettings{})[0]["unit"], "قطعة");
}

TEST(PurchaseAnalysis, DocumentSumsAreCompletedAndAnEmptyReadingIsWarned) {
    AssistantSettings settings;
    settings.currency = "JOD";
    Json analysis = normalize_purchase_analysis(
        Json::parse(R"({"items": [{"name": "Tea", "quantity": 2, "unit_price": 5}], "total": 11.6, "confidence": 3})"), settings);
    // No subtotal is given, so it comes from the items: 2 * 5 = 10. The tax is then what the total
    // leaves over: 11.6 - 10 = 1.6.
    EXPECT_DOUBLE_EQ(analysis["subtotal"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(analysis["tax_amount"].get<double>(), 1.6);
    // A confidence above the range is capped, here from 3 to 0.99.
    EXPECT_DOUBLE_EQ(analysis["confidence"].get<double>(), 0.99);
    EXPECT_EQ(analysis["currency_code"], "JOD");
    EXPECT_EQ(analysis["document_type"], "unknown");

    // Items that are not an array count as no items, so the total is the tax alone, 0 + 2.
    Json empty = normalize_purchase_analysis(Json::parse(R"({"tax_amount": 2, "items": "none"})"), settings);
    EXPECT_DOUBLE_EQ(empty["total"].get<double>(), 2);
    EXPECT_DOUBLE_EQ(empty["confidence"].get<double>(), 0.78);
    ASSERT_EQ(empty["warnings"].size(), 1u);
    EXPECT_EQ(empty["warnings"][0], "لم يتم استخراج أي بنود صالحة من الصورة.");
}

TEST(ModelCandidates, TheConfiguredModelThenItsAliasesThenTheFallbacksWithoutRepeats) {
    std::vector<std::string> flash = model_candidates("models/gemini-1.5-flash");
    // Fatal on purpose: begin() + 4 below would run past the end of a shorter list.
    ASSERT_GE(flash.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(flash.begin(), flash.begin() + 4),
              (std::vector<std::string>{"gemini-1.5-flash", "gemini-1.5-flash-latest", "gemini-2.0-flash", "gemini-2.0-flash-exp"}));
    EXPECT_EQ(flash.size(), 9u);
    EXPECT_EQ(flash.back(), "gemini-2.0-flash-lite");
    EXPECT_EQ(std::count(flash.begin(), flash.end(), "gemini-2.0-flash"), 1);
    EXPECT_EQ(model_candidates("")[0], "gemini-2.5-flash");
    // An empty name yields only the eight defaults; the configured name above gave nine.
    EXPECT_EQ(model_candidates("").size(), 8u);
}

}  // namespace
}  // namespace orvessa::ai
