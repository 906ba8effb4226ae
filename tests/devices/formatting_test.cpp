// Money, number and date formatting.
#include <gtest/gtest.h>

#include <optional>

#include "devices/export/export_engine.hpp"
#include "i18n/language.hpp"

using orvessa::devices::ExportEngine;

struct CurrencyCase {
    std::optional<double> amount;
    std::optional<std::string> symbol;
    const char* expected;
};
class FormatCurrency : public ::testing::TestWithParam<CurrencyCase> {};
TEST_P(FormatCurrency, GroupsThousandsWithTwoDecimalsAndTheSymbol) {
    EXPECT_EQ(ExportEngine::format_currency(GetParam().amount, GetParam().symbol), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, FormatCurrency,
                         ::testing::Values(CurrencyCase{1234.5, std::nullopt, "1,234.50 ₪"},
                                           CurrencyCase{std::nullopt, "$", "0.00 $"},
                                           CurrencyCase{-5, std::nullopt, "-5.00 ₪"},
                                           CurrencyCase{-1234567.891, "ILS", "-1,234,567.89 ILS"},
                                           CurrencyCase{999.995, "$", "1,000.00 $"},  // 999.995 is stored just above
                                           CurrencyCase{2.675, "$", "2.67 $"},        // 2.675 is stored just below
                                           CurrencyCase{0.125, "$", "0.12 $"},        // an exact half goes to even
                                           CurrencyCase{100, "", "100.00 ₪"}));

TEST(FormatCurrencyDefault, FollowsTheDisplayCurrency) {
    orvessa::i18n::set_currency("ILS");
    EXPECT_EQ(ExportEngine::format_currency(1234.5), "1,234.50 ILS");
    orvessa::i18n::set_currency("₪");
}

struct NumberCase {
    std::optional<double> number;
    int decimals;
    const char* expected;
};
class FormatNumber : public ::testing::TestWithParam<NumberCase> {};
TEST_P(FormatNumber, GroupsThousandsWithTheGivenDecimals) {
    EXPECT_EQ(ExportEngine::format_number(GetParam().number, GetParam().decimals), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, FormatNumber,
                         ::testing::Values(NumberCase{std::nullopt, 2, "0"}, NumberCase{1234567.0, 2, "1,234,567.00"},
                                           NumberCase{1234.5678, 3, "1,234.568"}, NumberCase{999.5, 0, "1,000"},
                                           NumberCase{-999.0, 1, "-999.0"}, NumberCase{-1000.0, 0, "-1,000"},
                                           NumberCase{12.0, -3, "12"}, NumberCase{0.0, 2, "0.00"}));

struct DateCase {
    const char* text;
    const char* format_type;
    const char* expected;
};
class FormatDate : public ::testing::TestWithParam<DateCase> {};
TEST_P(FormatDate, ReadsIsoTextAndWritesTheChosenForm) {
    EXPECT_EQ(ExportEngine::format_date(GetParam().text, GetParam().format_type), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDate,
    ::testing::Values(DateCase{"2025-03-01T14:05:00Z", "datetime", "2025/03/01 14:05"},
                      DateCase{"2025-03-01T14:05:00Z", "date", "2025/03/01"},
                      DateCase{"2025-03-01T14:05:00Z", "time", "14:05"},
                      DateCase{"2025-03-01", "datetime", "2025/03/01 00:00"},
                      DateCase{"2025-03-01 09:07:33.123456", "time", "09:07"},
                      DateCase{"2025-03-01T23:59+03:00", "datetime", "2025/03/01 23:59"},  // the written clock time
                      DateCase{"2024-02-29", "date", "2024/02/29"},
                      DateCase{"", "datetime", ""},
                      DateCase{"not a date", "date", "not a date"},
                      DateCase{"2025-02-29", "date", "2025-02-29"},           // no such day: unchanged
                      DateCase{"2025-03-01T25:00", "date", "2025-03-01T25:00"},
                      DateCase{"2025-03-01T14:05Zjunk", "date", "2025-03-01T14:05Zjunk"},
                      DateCase{"2025-03-01", "weekday", ""}));
