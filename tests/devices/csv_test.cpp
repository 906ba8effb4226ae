// RFC 4180 CSV: quoting, embedded line breaks, the byte-order mark and malformed input.
#include <gtest/gtest.h>

#include <fstream>

#include "devices/csv/csv.hpp"
#include "tests/support/temp_dir.hpp"

using namespace orvessa::devices;

TEST(Csv, QuotesOnlyWhatNeedsQuotingAndEndsRecordsWithCrlf) {
    std::vector<CsvRow> rows = {{"الاسم", "السعر"}, {"قهوة, عربية", "12.5"}, {"قال \"مرحبا\"", "سطر\nثان"}, {" مسافة", ""}, {""}};
    std::string text = csv_encode(rows);
    EXPECT_EQ(text,
              "\xEF\xBB\xBF"
              "الاسم,السعر\r\n"
              "\"قهوة, عربية\",12.5\r\n"
              "\"قال \"\"مرحبا\"\"\",\"سطر\nثان\"\r\n"
              "\" مسافة\",\r\n"
              "\"\"\r\n");
    EXPECT_EQ(csv_decode(text), rows);
}

TEST(Csv, ReadsLfCrAndCrlfAndSkipsBlankLines) {
    EXPECT_EQ(csv_decode("a,b\nc,d\r\n\r\ne,f\rg"), (std::vector<CsvRow>{{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g"}}));
    EXPECT_EQ(csv_decode("a,,\n,"), (std::vector<CsvRow>{{"a", "", ""}, {"", ""}}));
    EXPECT_EQ(csv_decode("x;\"y;z\"", ';'), (std::vector<CsvRow>{{"x", "y;z"}}));
    EXPECT_TRUE(csv_decode("\xEF\xBB\xBF").empty());
}

TEST(Csv, ToleratesStrayQuotesButRefusesAnUnclosedField) {
    EXPECT_EQ(csv_decode("ab\"c,\"d\"e"), (std::vector<CsvRow>{{"ab\"c", "de"}}));
    try {
        csv_decode("a\n\"open,\nb");
        FAIL() << "an unclosed quote must be refused";
    } catch (const CsvError& error) {
        EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
    }
}

TEST(Csv, FilesRoundTripAndAFailedWriteLeavesNothing) {
    orvessa::testing::TempDir temp;
    std::vector<CsvRow> rows = {{"رقم", "ملاحظات"}, {"1", "سطر\r\nثان, مع \"اقتباس\""}};
    write_csv(temp.path() / "out.csv", rows);
    EXPECT_EQ(read_csv(temp.path() / "out.csv"), rows);

    std::ofstream(temp.path() / "file") << "x";
    EXPECT_THROW(write_csv(temp.path() / "file" / "out.csv", rows), CsvError);
    EXPECT_THROW(read_csv(temp.path() / "missing.csv"), CsvError);
}
