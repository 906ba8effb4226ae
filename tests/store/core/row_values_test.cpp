// One rule for each kind of row value, whichever layer reads it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "store/core/row_values.hpp"

using namespace orvessa;

namespace {

// Checks how values of a JSON row are read as text, numbers, flags and ids. The row holds plain,
// textual, null and nested values, and the test reads them by key, with absent keys tried as well.
// Bare values go straight to json_number, json_id and flag_is_on.
const Json kRow = Json::parse(R"({"name": "عصير", "id": 12, "price": 12.5, "price_text": "12.5", "word": "abc",
                                   "none": null, "flag_text": " Yes ", "flag_one": "1", "flag_zero": "0", "flag_num": 2,
                                   "flag_bool": true, "list": [1, 2]})");

TEST(RowValues, TextNumbersFlagsAndIdsFollowOneRule) {
    EXPECT_EQ(text_of(kRow, "name"), "عصير");
    EXPECT_EQ(text_of(kRow, "id"), "12");
    EXPECT_EQ(text_of(kRow, "none"), "");
    EXPECT_EQ(text_of(kRow, "missing"), "");
    // A value that is neither text nor a single number is given as compact JSON.
    EXPECT_EQ(text_of(kRow, "list"), "[1,2]");
    EXPECT_EQ(text_of(Json("not a row"), "name"), "");

    EXPECT_DOUBLE_EQ(number_of(kRow, "price"), 12.5);
    EXPECT_DOUBLE_EQ(number_of(kRow, "price_text"), 12.5);  // numeric text is a number everywhere
    EXPECT_DOUBLE_EQ(number_of(kRow, "word"), 0);
    // The fallback of 7 stands in for a null as well as for an absent key.
    EXPECT_DOUBLE_EQ(number_of(kRow, "missing", 7), 7);
    EXPECT_DOUBLE_EQ(number_of(kRow, "none", 7), 7);
    // Unlike a plain word, which reads as 0, text that would give infinity or NaN is an error.
    EXPECT_THROW(json_number(Json("1e999")), UserError);
    EXPECT_THROW(json_number(Json("nan")), UserError);

    // Spaces and letter case around a textual flag don't matter, and a number other than 1 can be
    // on too.
    for (const char* on : {"flag_text", "flag_one", "flag_num", "flag_bool"}) EXPECT_TRUE(flag_of(kRow, on)) << on;
    for (const char* off : {"flag_zero", "word", "none", "missing"}) EXPECT_FALSE(flag_of(kRow, off)) << off;
    EXPECT_TRUE(flag_is_on("ON"));
    EXPECT_FALSE(flag_is_on("no"));

    EXPECT_EQ(json_id(Json(5)), 5);
    EXPECT_EQ(json_id(Json("7")), 7);
    // Zero, empty text and null all mean that there is no id.
    EXPECT_EQ(json_id(Json(0)), std::nullopt);
    EXPECT_EQ(json_id(Json("")), std::nullopt);
    EXPECT_EQ(json_id(Json()), std::nullopt);

    EXPECT_TRUE(opt_json(std::optional<int64_t>()).is_null());
    EXPECT_EQ(opt_json(std::optional<std::string>("x")), "x");
}

}  // namespace
