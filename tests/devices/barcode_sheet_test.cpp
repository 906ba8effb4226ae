// Shelf label sheets: any product code drawn here (EAN-13 or Code 128), values escaped, nothing fetched.
#include <gtest/gtest.h>

#include <QImage>

#include "devices/labels/barcode_sheet.hpp"
#include "devices/labels/weight_label.hpp"
#include "store/core/errors.hpp"

namespace orvessa::testing {
namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(BarcodeSheet, AnyProductCodeIsDrawnAndTheSheetHoldsTheCopiesEscaped) {
    for (const char* code : {"6221000000017", "ABC-123/x"}) {
        QImage bars = QImage::fromData(devices::render_barcode_png(code), "PNG");
        ASSERT_FALSE(bars.isNull()) << code;
        EXPECT_GT(bars.width(), 60) << code;
    }
    std::string page = devices::barcode_sheet_html({"<i>شاي</i> & \"x\"", "ABC-123/x", 9.5, "₪"}, 6);
    EXPECT_EQ(occurrences(page, "class=\"label\""), 6u);
    EXPECT_NE(page.find("&lt;i&gt;شاي&lt;/i&gt; &amp; &quot;x&quot;"), std::string::npos);
    EXPECT_EQ(page.find("<i>شاي"), std::string::npos);
    EXPECT_NE(page.find("9.50 ₪"), std::string::npos);
    EXPECT_NE(page.find("size: A4"), std::string::npos);
    EXPECT_EQ(page.find("http"), std::string::npos);  // the bars are embedded: sheets print offline
    EXPECT_THROW(devices::barcode_sheet_html({"x", "", 1, ""}, 1), UserError);
}

}  // namespace
}  // namespace orvessa::testing
