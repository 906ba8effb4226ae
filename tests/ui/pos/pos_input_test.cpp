// Till input pieces: the scanned-text reader, the voice request reader, the voice button without a recogniser,
// and the weight label dialog.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "tests/ui/ui_fixture.hpp"
#include "ui/pos/scan_code.hpp"
#include "ui/pos/speech_input.hpp"
#include "ui/pos/weight_label_dialog.hpp"
#include "ui/common/snack_bar.hpp"

using namespace orvessa;
using namespace orvessa::ui::pos;

namespace {

// Feeds text to the two till readers and checks what they make of it, then checks the default
// recogniser and the weight label dialog. The scan reader gives a code with a quantity, or no
// result when no code remains; the voice reader gives a quantity with a search query, which may be
// empty. The dialog test works on a bare host widget and receives the printed page through a
// callback, so it needs no printer.
struct ScanCase {
    const char* text;
    const char* code;  // "" when nothing usable remains
    double quantity;
};

class ScannedText : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannedText, GivesCodeAndQuantity) {
    auto parsed = parse_scanned_text(GetParam().text, std::nullopt);
    // An empty expected code means that parsing gives no result, so the test returns before
    // anything is dereferenced.
    if (std::string(GetParam().code).empty()) {
        EXPECT_FALSE(parsed);
        return;
    }
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->code, GetParam().code);
    EXPECT_DOUBLE_EQ(parsed->quantity, GetParam().quantity);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScannedText,
                         ::testing::Values(ScanCase{" 6221000000017 ", "6221000000017", 1}, ScanCase{"3*6221", "6221", 3},
                                           ScanCase{"1.5x6221", "6221", 1.5}, ScanCase{"2X 6221", "6221", 2},
                                           ScanCase{"a*6221", "a6221", 1},  // not a number: the whole text is the code
                                           ScanCase{"56221000000017", "6221000000017", 1},  // 14 characters from "5"
                                           ScanCase{"62-21 00", "622100", 1}, ScanCase{"**", "", 1}, ScanCase{"", "", 1}));

// In "add 3 milk" the 3 follows neither the start nor a quantity word, so it stays in the query
// and the quantity is 1. In "milk qty: 2,5" it follows "qty", and the comma is read as a decimal
// point, giving 2.5.
TEST(VoiceRequest, ANumberIsAQuantityOnlyAtTheStartOrAfterAQuantityWord) {
    struct Case {
        const char* heard;
        double quantity;
        const char* query;
    };
    for (const Case& c : {Case{"3 milk", 3, "milk"}, Case{"add 3 milk", 1, "3 milk"}, Case{"milk qty: 2,5", 2.5, "milk"},
                          Case{"أضف حليب للسلة", 1, "حليب"}, Case{"barcode 6221000000017", 1, "6221000000017"},
                          Case{"add to cart", 1, ""}}) {
        VoiceRequest request = parse_voice_request(c.heard);
        EXPECT_DOUBLE_EQ(request.quantity, c.quantity) << c.heard;
        EXPECT_EQ(request.query, c.query) << c.heard;
    }
}

TEST(SpeechInput, TheDefaultRecogniserSaysItIsNotInstalled) {
    std::shared_ptr<SpeechRecognizer> recognizer = speech_recognizer();
    EXPECT_FALSE(recognizer->available());
    EXPECT_FALSE(recognizer->listen("ar-PS").available);
}

class WeightLabelDialogTest : public orvessa::testing::ShellTest {};

TEST_F(WeightLabelDialogTest, PreviewsTheBarcodeAndPrintsTheLabel) {
    QWidget host;
    std::filesystem::path printed;
    Json cheese = {{"name", "جبنة"}, {"weight_code", "42"}, {"sell_price", 20}, {"is_weighted", 1}};
    // The callback stands in for the printer: it keeps the path of the page and reports success.
    QDialog* dialog = open_weight_label_dialog(&host, cheese, [&](const std::filesystem::path& page) {
        printed = page;
        return true;
    });
    auto* weight = dialog->findChild<QLineEdit*>("weight_label_weight");
    auto* print = dialog->findChild<QPushButton*>("weight_label_print");
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_TRUE(printed.empty());  // no weight yet
    weight->setText("1.25");
    // The barcode holds the weight code 42 and 1250, the weight in grams, and ends in the EAN-13
    // check digit 6. The total below is 1.25 x 20 = 25.00.
    EXPECT_TRUE(dialog->findChild<QLabel*>("weight_label_barcode")->text().contains("2000420012506"));
    EXPECT_TRUE(dialog->findChild<QLabel*>("weight_label_total")->text().contains("25.00"));
    weight->setText("abc");  // not a number: the preview stays
    EXPECT_TRUE(dialog->findChild<QLabel*>("weight_label_barcode")->text().contains("2000420012506"));
    // The field still holds "abc" while the preview shows the earlier weight, so a readable weight
    // goes back in before printing.
    weight->setText("1.25");
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(printed.filename(), "barcode_2000420012506.html");
    EXPECT_TRUE(ui::snack_bar_for(&host).text().contains("2000420012506"));
    std::filesystem::remove(printed);
}

}  // namespace
