// Scale barcodes: making them (check digit, padding, cutting), refusing weights that do not fit, reading them.
#include <gtest/gtest.h>

#include "store/catalog/weight_barcode.hpp"
#include "store/core/errors.hpp"

namespace orvessa::testing {
namespace {

// Tests building a 13-digit scale label from a PLU and a weight, computing its check digit, and
// reading a label back. The layout is a leading 2, five PLU digits, one more digit, five digits of
// grams and the check digit, so 42 at 1.25 kg becomes 2 00042 0 01250 6. Making is tested from a
// table of cases; refusals are told apart by the error's code.
struct MadeCode {
    const char* plu;
    double kg;
    const char* barcode;
};

class WeightBarcodeMaking : public ::testing::TestWithParam<MadeCode> {};

TEST_P(WeightBarcodeMaking, GivesTheLabelCode) {
    EXPECT_EQ(generate_weight_barcode(GetParam().plu, GetParam().kg), GetParam().barcode);
}

INSTANTIATE_TEST_SUITE_P(Cases, WeightBarcodeMaking,
                         ::testing::Values(MadeCode{"42", 1.25, "2000420012506"}, MadeCode{"123", 0.5, "2001230005009"},
                                           MadeCode{"42", 0.0004, "2000420000008"},     // under a gram: 00000
                                           MadeCode{"1234567", 2, "2123450020003"},     // a long PLU keeps its first 5
                                           MadeCode{"7", 0.29, "2000070002902"},        // 0.29 kg is 290 g, not 289
                                           MadeCode{"42", 99.999, "2000420999999"}));  // the largest weight that fits

TEST(WeightBarcode, CheckDigitFollowsTheStandard) {
    EXPECT_EQ(calculate_ean13_check_digit("629104150021"), '3');
    // From the left the digits count once and three times in turn: 12 + 3 × 4 = 24, and 6 more
    // reach the next multiple of ten.
    EXPECT_EQ(calculate_ean13_check_digit("200042001250"), '6');
    // The input must be exactly twelve digits: one case is too short, one has a letter, and one
    // already includes its check digit.
    for (const char* bad : {"12345", "62910415002a", "6291041500213"}) {
        try {
            calculate_ean13_check_digit(bad);
            ADD_FAILURE() << bad;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), "invalid_barcode_digits");
        }
    }
}

TEST(WeightBarcode, RefusesWeightsThatDoNotFitAndPlusThatAreNotDigits) {
    struct Refusal {
        const char* plu;
        double kg;
        const char* code;
    };
    // The weight field holds five digits of grams. 99.999 kg is 99999 and fits, while 100 kg would
    // be 100000 and need a sixth digit.
    for (const Refusal& refusal : {Refusal{"42", 100, "weight_too_large"}, Refusal{"42", 150.5, "weight_too_large"},
                                   Refusal{"42", -1, "invalid_weight"}, Refusal{"A1", 1, "invalid_weight_code"}}) {
        try {
            generate_weight_barcode(refusal.plu, refusal.kg);
            ADD_FAILURE() << refusal.kg;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), refusal.code);
            EXPECT_FALSE(error.english().empty());
        }
    }
}

TEST(WeightBarcode, DecodingReadsPluAndWeightAndIgnoresTheSeventhDigit) {
    auto decoded = decode_weight_barcode("2000420012506");
    ASSERT_TRUE(decoded);
    // The PLU comes back padded to five digits, not as the "42" it was made from.
    EXPECT_EQ(decoded->plu, "00042");
    EXPECT_DOUBLE_EQ(decoded->weight_kg, 1.25);
    // The same PLU and weight with a 9 in seventh place still read as 1.25 kg.
    auto seventh = decode_weight_barcode("2000429012501");
    ASSERT_TRUE(seventh);
    EXPECT_DOUBLE_EQ(seventh->weight_kg, 1.25);
    // Not weight codes: a first digit other than 2, twelve digits, fourteen digits, and a letter
    // among the digits. Each gives an empty result rather than an error.
    for (const char* other : {"1000420012506", "200042001250", "20004200125060", "2000420A12506"})
        EXPECT_FALSE(decode_weight_barcode(other)) << other;
}

}  // namespace
}  // namespace orvessa::testing
