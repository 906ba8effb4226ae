// Weight labels: the barcode image drawn by the program, the escaped label page, refusals.
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <sstream>

#include "devices/labels/weight_label.hpp"
#include "store/core/errors.hpp"

namespace orvessa::testing {
namespace {

TEST(WeightLabel, TheBarcodeIsAPictureDrawnHereNotAWebFont) {
    QImage bars = QImage::fromData(devices::render_ean13_png("2000420012506"), "PNG");
    ASSERT_FALSE(bars.isNull());
    EXPECT_GT(bars.width(), 150);  // 95 modules at twice the size, with quiet zones
    EXPECT_GT(bars.height(), 50);
    int dark = 0;
    for (int x = 0; x < bars.width(); ++x) dark += qGray(bars.pixel(x, bars.height() / 3)) < 128;
    EXPECT_GT(dark, 40);  // bars, not a blank picture
    EXPECT_THROW(devices::render_ean13_png("20004200125X6"), UserError);
}

TEST(WeightLabel, ThePageEscapesItsValuesAndPrintsItself) {
    std::string page = devices::weight_label_html("2000420012506", "<b>جبنة</b> & \"x\"", 1.25, 25);
    EXPECT_NE(page.find("&lt;b&gt;جبنة&lt;/b&gt; &amp; &quot;x&quot;"), std::string::npos);
    EXPECT_EQ(page.find("<b>جبنة"), std::string::npos);
    EXPECT_NE(page.find("dir=\"rtl\""), std::string::npos);
    EXPECT_NE(page.find("window.print()"), std::string::npos);
    EXPECT_NE(page.find("1.250 كجم"), std::string::npos);
    EXPECT_NE(page.find("25.00"), std::string::npos);
    EXPECT_NE(page.find("data:image/png;base64,"), std::string::npos);
    EXPECT_EQ(page.find("http"), std::string::npos);  // nothing is fetched: labels print offline
    std::string empty = devices::weight_label_html("2000420012506", "x", 0, 9);
    EXPECT_EQ(empty.find("كجم"), std::string::npos);
}

TEST(WeightLabel, PrintingMakesTheBarcodeWritesThePageAndHandsItOn) {
    std::filesystem::path opened;
    std::string barcode = devices::print_weight_label("42", 1.25, "Cheese", 20, [&](const std::filesystem::path& page) {
        opened = page;
        return true;
    });
    EXPECT_EQ(barcode, "2000420012506");
    ASSERT_EQ(opened.filename(), "barcode_2000420012506.html");
    std::stringstream text;
    text << std::ifstream(opened).rdbuf();
    EXPECT_NE(text.str().find("25.00"), std::string::npos);
    std::filesystem::remove(opened);
    try {
        devices::print_weight_label("42", 120, "Sack", 1, [](const std::filesystem::path&) { return true; });
        ADD_FAILURE() << "120 kg printed";
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "weight_too_large");
    }
    EXPECT_THROW(devices::generate_barcode_image("../../etc/x"), UserError);
}

}  // namespace
}  // namespace orvessa::testing
