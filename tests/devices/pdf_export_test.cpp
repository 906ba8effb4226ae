// The PDF report, read back with poppler (pdfinfo and pdftotext).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <fstream>

#include "devices/export/export_engine.hpp"
#include "devices/export/export_paths.hpp"
#include "devices/export/gui_context.hpp"
#include "devices/export/report_font.hpp"
#include "i18n/language.hpp"
#include "tests/devices/export_test_support.hpp"

using namespace orvessa::devices;
using orvessa::Json;
using orvessa::testing::CommandResult;
using orvessa::testing::ExportTest;
using orvessa::testing::run_command;
namespace fs = std::filesystem;

namespace {

Json letterhead() {
    return Json{{"company_name", "شركة الأمل للتجارة"},
                {"company_name_en", "Al Amal Trading Co."},
                {"phone", "059-1234567"},
                {"address", "رام الله - شارع الإرسال"},
                {"tax_number", "562781"},
                {"generated_at", "2026-03-15 01:30"}};
}

Json product_rows(int count) {
    static const char* names[] = {"قهوة عربية محمصة", "شاي أخضر بالنعناع", "زيت زيتون بكر", "خبز طابون"};
    Json rows = Json::array();
    for (int i = 1; i <= count; ++i) {
        rows.push_back(Json{{"رقم", i}, {"المنتج", names[i % 4]}, {"السعر", 10.5 * i}, {"ملاحظات", i % 7 == 0 ? Json(nullptr) : Json("متوفر")}});
    }
    return rows;
}

const Json kColumns = Json::array({"رقم", "المنتج", "السعر", "ملاحظات"});

// Images in a PDF as poppler's pdfimages lists them (two heading lines, then one line per image).
int image_count(const std::string& pdf, const fs::path& work_dir) {
    CommandResult listed = run_command("pdfimages -list '" + pdf + "'", work_dir);
    EXPECT_EQ(listed.status, 0) << listed.err;
    int lines = 0;
    for (char c : listed.out) lines += c == '\n';
    return lines - 2;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

}  // namespace

TEST_F(ExportTest, EightyRowsSpanPagesWithTheHeaderRepeatedOnEach) {
    ExportResult result = ExportEngine::to_pdf(product_rows(80), "long_report.pdf", "تقرير المنتجات", kColumns, letterhead());
    ASSERT_TRUE(result.success) << result.path_or_message;
    EXPECT_EQ(fs::path(result.path_or_message), export_folder() / "long_report.pdf");

    auto pdf = read_with("pdf_pages.py", result.path_or_message);
    EXPECT_GT(pdf["width"].get<double>(), pdf["height"].get<double>());  // landscape
    EXPECT_NEAR(pdf["width"].get<double>(), 841.89, 0.5);                 // A4
    auto pages = pdf["pages"];
    ASSERT_GE(pages.size(), 2u);
    size_t rows_seen = 0;
    for (size_t page = 0; page < pages.size(); ++page) {
        std::string text = pages[page];
        for (const Json& title : kColumns) EXPECT_NE(text.find(title.get<std::string>()), std::string::npos) << "page " << page + 1;
        rows_seen += count_of(text, "محمصة") + count_of(text, "بالنعناع") + count_of(text, "بكر") + count_of(text, "طابون");
    }
    EXPECT_EQ(rows_seen, 80u);
    // The letterhead is on the first page only.
    EXPECT_NE(std::string(pages[0]).find("شركة الأمل للتجارة"), std::string::npos);
    EXPECT_EQ(std::string(pages[1]).find("شركة الأمل للتجارة"), std::string::npos);
}

TEST_F(ExportTest, ArabicComesBackFromThePdfInReadingOrder) {
    ExportResult result = ExportEngine::to_pdf(product_rows(6), "short_report.pdf", "تقرير المنتجات", kColumns, letterhead());
    ASSERT_TRUE(result.success) << result.path_or_message;
    std::string text = read_with("pdf_pages.py", result.path_or_message)["pages"][0];
    for (const char* words : {"شركة الأمل للتجارة", "تقرير المنتجات", "قهوة عربية محمصة", "شاي أخضر بالنعناع",
                              "زيت زيتون بكر", "Al Amal Trading Co.", "Phone: 059-1234567", "Tax No: 562781",
                              "Generated: 2026-03-15 01:30", "رام الله", "شارع الإرسال"}) {
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    }
    // Arabic rows run from the right, and a reader reads them from the right: column by column in order.
    EXPECT_LT(text.find("رقم"), text.find("السعر"));
    EXPECT_LT(text.find("السعر"), text.find("ملاحظات"));
    // Copy for the documentation when asked (docs/ holds a rendered page of this report).
    if (const char* keep = std::getenv("ORVESSA_SAMPLE_REPORT")) fs::copy_file(result.path_or_message, keep, fs::copy_options::overwrite_existing);
}

TEST_F(ExportTest, ListRowsWithoutColumnsAndOddValuesStillMakeAReport) {
    orvessa::i18n::set_language("en");
    Json rows = Json::array({Json::array({nullptr, "", 1.0, true}), Json::array({"short"}), 42,
                             Json::array({std::string(3000, 'x'), Json::object({{"k", "v"}})})});
    Json meta = {{"column_widths", Json::array({100, "wide", 50, 10})}, {"logo_path", "/no/such/logo.png"}};
    ExportResult result = ExportEngine::to_pdf(rows, "odd.pdf", "Odd", nullptr, meta);
    ASSERT_TRUE(result.success) << result.path_or_message;
    std::string text = read_with("pdf_pages.py", result.path_or_message)["pages"][0];
    EXPECT_NE(text.find("Orvessa POS"), std::string::npos);  // the default company name
    EXPECT_NE(text.find("True"), std::string::npos);
    EXPECT_NE(text.find("1.0"), std::string::npos);
    EXPECT_NE(text.find("short"), std::string::npos);
}

TEST_F(ExportTest, ALogoIsDrawnWhenItsFileExists) {
    QImage logo(64, 64, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    fs::path logo_path = temp.path() / "logo.png";
    ASSERT_TRUE(ensure_gui_application().empty());
    ASSERT_TRUE(logo.save(QString::fromStdString(logo_path.string())));
    Json meta = {{"logo_path", logo_path.string()}};
    ExportResult with_logo = ExportEngine::to_pdf(product_rows(2), "with_logo.pdf", "T", kColumns, meta);
    ExportResult without = ExportEngine::to_pdf(product_rows(2), "without_logo.pdf", "T", kColumns, Json{{"logo_path", "/no/such/logo.png"}});
    ASSERT_TRUE(with_logo.success && without.success);
    EXPECT_EQ(image_count(with_logo.path_or_message, temp.path()), 1);
    EXPECT_EQ(image_count(without.path_or_message, temp.path()), 0);
}

TEST_F(ExportTest, AnUnwritablePdfTargetAnswersFalseAndLeavesNothing) {
    fs::path blocker = temp.path() / "plain_file";
    std::ofstream(blocker) << "x";
    ExportResult result = ExportEngine::to_pdf(product_rows(3), (blocker / "r.pdf").string(), "T", kColumns, nullptr);
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.path_or_message.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);  // only the blocker
}

TEST(ReportFont, ArialThenTahomaThenTheShippedFont) {
    orvessa::testing::TempDir temp;
    fs::path system = temp.path() / "fonts";
    fs::create_directories(system / "truetype" / "ms");
    fs::path shipped = temp.path() / "NotoSansArabic-Regular.ttf";
    EXPECT_EQ(find_report_font({system}, shipped), std::nullopt);
    std::ofstream(shipped) << "font";
    EXPECT_EQ(find_report_font({system}, shipped), shipped);
    std::ofstream(system / "truetype" / "ms" / "Tahoma.ttf") << "font";
    EXPECT_EQ(find_report_font({system}, shipped), system / "truetype" / "ms" / "Tahoma.ttf");
    std::ofstream(system / "arial.ttf") << "font";
    EXPECT_EQ(find_report_font({temp.path() / "missing", system}, shipped), system / "arial.ttf");
}

TEST(ReportFont, TheShippedFontIsInPlaceBesideItsLicence) {
    EXPECT_TRUE(fs::is_regular_file(get_resource_path(kShippedFontRegular))) << get_resource_path(kShippedFontRegular);
    EXPECT_TRUE(fs::is_regular_file(get_resource_path("fonts/OFL.txt")));
}
