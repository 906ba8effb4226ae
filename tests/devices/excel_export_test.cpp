// The workbook export, read back with an independent reader (openpyxl).
#include <gtest/gtest.h>

#include <fstream>

#include "devices/export/export_engine.hpp"
#include "devices/export/export_paths.hpp"
#include "tests/devices/export_test_support.hpp"

using namespace orvessa::devices;
using orvessa::Json;
using orvessa::testing::ExportTest;
namespace fs = std::filesystem;

TEST_F(ExportTest, NoRowsAnswersTheMessageAndWritesNothing) {
    ExportResult result = ExportEngine::to_excel(Json::array(), "empty.xlsx");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.path_or_message, "لا توجد بيانات للتصدير");
    EXPECT_FALSE(fs::exists(export_folder() / "empty.xlsx"));
    EXPECT_FALSE(ExportEngine::to_excel(nullptr, "null.xlsx").success);
}

TEST_F(ExportTest, MapRowsBecomeARightToLeftSheetWithTheStyledHeader) {
    Json rows = Json::parse(R"([
        {"name": "قهوة عربية", "price": 12.5, "stock": 40, "active": true},
        {"name": "شاي أخضر", "price": null, "stock": "غير معروف", "note": "only here"}
    ])");
    ExportResult result = ExportEngine::to_excel(rows, "products.xlsx", "المنتجات");
    ASSERT_TRUE(result.success) << result.path_or_message;
    EXPECT_EQ(fs::path(result.path_or_message), export_folder() / "products.xlsx");
    EXPECT_EQ(export_folder(), temp.path() / "Documents" / "Orvessa_Exports");

    auto book = read_with("xlsx_dump.py", result.path_or_message);
    ASSERT_EQ(book["sheets"].size(), 1u);
    auto sheet = book["sheets"][0];
    EXPECT_EQ(sheet["name"], "المنتجات");
    EXPECT_TRUE(sheet["right_to_left"].get<bool>());
    // Keys in order of first appearance; no row-number column; empty cells stay empty.
    EXPECT_EQ(sheet["rows"], Json::parse(R"([
        ["name", "price", "stock", "active", "note"],
        ["قهوة عربية", 12.5, 40, true, null],
        ["شاي أخضر", null, "غير معروف", null, "only here"]
    ])"));
    for (size_t col = 0; col < 5; ++col) {
        EXPECT_TRUE(sheet["header_bold"][col].get<bool>());
        EXPECT_TRUE(sheet["header_wrap"][col].get<bool>());
        EXPECT_EQ(sheet["header_valign"][col], "top");
        EXPECT_EQ(sheet["header_fill"][col], "FFD7E4BC");
        EXPECT_EQ(sheet["header_border"][col], "thin");
        EXPECT_DOUBLE_EQ(sheet["widths"][col].get<double>() , 20.0 + 0.7109375);  // 20 characters as Excel stores them
    }
}

TEST_F(ExportTest, AMapOfColumnsKeepsOnlyItsColumnsInItsOwnOrder) {
    Json rows = Json::parse(R"([{"id": 1, "name": "أ", "price": 5, "cost": 3}, {"id": 2, "name": "ب", "price": 7, "cost": 4}])");
    Json mapping = Json::parse(R"({"price": "السعر", "missing": "لا يوجد", "name": "الاسم"})");
    ExportResult result = ExportEngine::to_excel(rows, (temp.path() / "mapped.xlsx").string(), "Data", mapping);
    ASSERT_TRUE(result.success) << result.path_or_message;
    EXPECT_EQ(result.path_or_message, (temp.path() / "mapped.xlsx").string());  // absolute paths are kept
    auto sheet = read_with("xlsx_dump.py", result.path_or_message)["sheets"][0];
    EXPECT_EQ(sheet["name"], "Data");
    EXPECT_EQ(sheet["rows"], Json::parse(R"([["السعر", "الاسم"], [5, "أ"], [7, "ب"]])"));
}

TEST_F(ExportTest, ListRowsAreNamedByAListOfColumnsOrNumbered) {
    Json rows = Json::parse(R"([["a", 1], ["b", 2.25, "extra"]])");
    auto named = ExportEngine::to_excel(rows, "named.xlsx", "Data", Json::array({"الاسم", "الكمية", "ملاحظة"}));
    ASSERT_TRUE(named.success) << named.path_or_message;
    EXPECT_EQ(read_with("xlsx_dump.py", named.path_or_message)["sheets"][0]["rows"],
              Json::parse(R"([["الاسم", "الكمية", "ملاحظة"], ["a", 1, null], ["b", 2.25, "extra"]])"));

    auto numbered = ExportEngine::to_excel(rows, "numbered.xlsx", "Data", Json::object({{"ignored", "x"}}));
    ASSERT_TRUE(numbered.success) << numbered.path_or_message;
    EXPECT_EQ(read_with("xlsx_dump.py", numbered.path_or_message)["sheets"][0]["rows"][0], Json::parse("[0, 1, 2]"));

    auto wrong = ExportEngine::to_excel(rows, "wrong.xlsx", "Data", Json::array({"one"}));
    EXPECT_FALSE(wrong.success);
    EXPECT_FALSE(fs::exists(export_folder() / "wrong.xlsx"));
}

TEST_F(ExportTest, OddCellsNeverStopAWorkbook) {
    Json rows = Json::array({Json::array({nullptr, "", "=SUM(A1:A2)", Json::object({{"k", 1}}), -0.0}),
                             Json::array({"نص", 1e300}), "a lone value"});
    ExportResult result = ExportEngine::to_excel(rows, "odd.xlsx");
    ASSERT_TRUE(result.success) << result.path_or_message;
    auto sheet = read_with("xlsx_dump.py", result.path_or_message)["sheets"][0];
    EXPECT_EQ(sheet["rows"][1][2], "=SUM(A1:A2)");  // a text, not a formula
    EXPECT_EQ(sheet["rows"][1][3], R"({"k":1})");
    EXPECT_EQ(sheet["rows"][3][0], "a lone value");
}

TEST_F(ExportTest, AnUnwritableFolderAnswersFalseAndLeavesNothing) {
    fs::path blocker = temp.path() / "not_a_folder";
    std::ofstream(blocker) << "x";
    ExportResult result = ExportEngine::to_excel(Json::array({Json::array({1})}), (blocker / "out.xlsx").string());
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.path_or_message.empty());

    // An unusable sheet name fails before anything lands in the export folder.
    ExportResult bad_sheet = ExportEngine::to_excel(Json::array({Json::array({1})}), "bad.xlsx", "a/b");
    EXPECT_FALSE(bad_sheet.success);
    ASSERT_TRUE(fs::exists(export_folder()));
    EXPECT_TRUE(fs::is_empty(export_folder()));
}
