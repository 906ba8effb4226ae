// The customer display: what a "cart_update" shows and what it leaves alone, the till feeding the in-window
// screen on every cart change, and the display file read back only when it was replaced.
#include <gtest/gtest.h>

#include <QLabel>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/support/temp_dir.hpp"
#include "tests/ui/pos/till_fixture.hpp"
#include "ui/customer_display/customer_display_view.hpp"
#include "ui/customer_display/display_file_follower.hpp"
#include "ui/common/window_messages.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Keeps the order of the lines on the display, so comparisons cover the order of the items as well
// as their names.
std::vector<std::string> names(const ui::CustomerDisplayView& view) {
    std::vector<std::string> out;
    for (const auto& line : view.lines()) out.push_back(line.name);
    return out;
}

TEST(CustomerDisplayView, ShowsAnUpdateAndIgnoresWhatIsNotOne) {
    // These are plain tests without the window fixture, and Qt needs its application object before
    // the first widget is made.
    qt_application();
    ui::CustomerDisplayView view("ILS");
    EXPECT_EQ(view.total_text(), "0.00");
    const std::string update = R"({"type": "cart_update", "items": [
        {"name": "حليب", "quantity": 2, "price": 4.5, "total": 9},
        {"name": "خبز", "quantity": 1, "price": 8.5, "total": 8.5}],
        "total": 17.5, "currency_symbol": "₪", "customer_name": "أحمد خليل"})";
    // The total comes with the message, here 9 + 8.5 = 17.5, and is shown with two decimals. The
    // message's currency symbol takes the place of the "ILS" given to the constructor.
    ASSERT_TRUE(view.apply_message(update));
    EXPECT_EQ(names(view), (std::vector<std::string>{"حليب", "خبز"}));
    EXPECT_EQ(view.total_text(), "17.50");
    EXPECT_EQ(view.findChild<QLabel*>("display_symbol")->text(), "₪");
    EXPECT_EQ(view.customer_text(), "العميل: أحمد خليل");
    EXPECT_EQ(view.findChildren<QWidget*>("display_line").size(), 2);

    // Four ways of not being an update: no JSON at all, another type, JSON that is not an object,
    // and a cart whose price is text.
    for (const char* ignored : {"not json", R"({"type": "price_check", "items": []})", R"([1, 2])",
                                R"({"type": "cart_update", "items": [{"name": "x", "price": "abc"}]})"})
        EXPECT_FALSE(view.apply_message(ignored)) << ignored;
    // The refused messages left the earlier cart in place. The last of them has the right type and
    // fails only inside an item, so an update must be read completely before the display changes.
    EXPECT_EQ(names(view).size(), 2u);
    EXPECT_EQ(view.total_text(), "17.50");

    ASSERT_TRUE(view.apply_message(R"({"type": "cart_update", "items": [], "total": 0})"));  // an empty cart
    EXPECT_TRUE(view.lines().empty());
    EXPECT_EQ(view.total_text(), "0.00");
    EXPECT_EQ(view.customer_text(), "");  // no customer named, no customer line
    // This message carried no symbol, so the display goes back to the constructor's currency
    // instead of keeping the previous one.
    EXPECT_EQ(view.findChild<QLabel*>("display_symbol")->text(), "ILS");
}

// The display file's formatted amounts become numbers again; "welcome" is an empty cart.
TEST(CustomerDisplayFile, ReadsBackIntoAnUpdate) {
    const std::string file = R"({"state": "cart", "total": "1,234.50 ₪", "subtotal": "1,234.50 ₪", "tax": "0.00 ₪",
        "currency": "₪", "items": [{"name": "تلفاز", "qty": 1.5, "price": "823.00 ₪", "total": "1,234.50 ₪"}],
        "customer_name": "سارة", "language": "en"})";
    // The result is an optional and is dereferenced directly, so this file must convert. The
    // amounts lose their thousands comma and symbol, "1,234.50 ₪" becoming 1234.5, and "qty"
    // becomes "quantity".
    Json message = Json::parse(*ui::cart_update_from_display_file(file));
    EXPECT_EQ(message["type"], "cart_update");
    EXPECT_DOUBLE_EQ(message["total"].get<double>(), 1234.5);
    EXPECT_DOUBLE_EQ(message["items"][0]["quantity"].get<double>(), 1.5);
    EXPECT_DOUBLE_EQ(message["items"][0]["price"].get<double>(), 823);
    EXPECT_EQ(message["customer_name"], "سارة");
    EXPECT_EQ(ui::display_file_language(file), "en");
    Json welcome = Json::parse(*ui::cart_update_from_display_file(R"({"state": "welcome", "total": "0.00 ₪", "items": []})"));
    EXPECT_TRUE(welcome["items"].empty());
    // A file cut off in the middle gives an empty optional rather than an exception.
    EXPECT_FALSE(ui::cart_update_from_display_file("{half a fi"));
}

TEST(CustomerDisplayFile, TheFollowerReadsOnlyAReplacedFile) {
    qt_application();
    TempDir folder;
    const std::filesystem::path file = folder.path() / "OrvesaPOS" / "customer_display_data.json";
    std::vector<std::string> seen;
    // The test does not create the OrvesaPOS folder, and std::ofstream makes no folders, so the
    // writes below need it to exist once the follower has been built.
    ui::DisplayFileFollower follower(file, [&](const std::string& content) { seen.push_back(content); });
    EXPECT_FALSE(follower.check());  // no file yet
    auto replace = [&](const std::string& content) {  // as the till writes it: a temporary name, then a rename
        // The stream is a temporary that closes at the end of this statement, so the content is
        // fully written before the rename puts it in place.
        std::ofstream(file.string() + ".tmp") << content;
        std::filesystem::rename(file.string() + ".tmp", file);
    };
    replace(R"({"state": "welcome"})");
    EXPECT_TRUE(follower.check());
    EXPECT_FALSE(follower.check());  // unchanged: not read again
    // Gives the second file a clearly later modification time, even where the file system keeps
    // time in coarse steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    replace(R"({"state": "cart", "items": []})");
    EXPECT_TRUE(follower.check());
    // Four checks gave two reads: the missing file and the unchanged one never reached the
    // callback.
    EXPECT_EQ(seen, (std::vector<std::string>{R"({"state": "welcome"})", R"({"state": "cart", "items": []})"}));
}

// The till tells the in-window display screen of every change of its cart.
class TillFeedsDisplayTest : public TillTest {};

TEST_F(TillFeedsDisplayTest, EveryCartChangeReachesTheDisplayScreen) {
    finish_first_run();
    call("add_product", Json::array(),
         {{"name", "حليب"}, {"barcode", "6221000000017"}, {"category_id", nullptr}, {"unit", "قطعة"},
          {"cost_price", 2}, {"sell_price", 4.5}, {"stock_qty", 20}});
    call("add_product", Json::array(),
         {{"name", "خبز"}, {"barcode", "6221000000024"}, {"category_id", nullptr}, {"unit", "قطعة"},
          {"cost_price", 1}, {"sell_price", 2}, {"stock_qty", 20}});
    // With no tax, the expected total is simply the sum of the lines.
    db->set_setting("tax_rate", "0");
    log_in_to_till("admin", "s3cret-Admin");
    ui::CustomerDisplayView display("ILS");
    // The display stands apart from the window and hears of the cart only through the message
    // channel, so it has to subscribe before the first scan.
    display.subscribe(context.messages);
    scan("6221000000017");
    EXPECT_EQ(names(display), (std::vector<std::string>{"حليب"}));
    // The prefix "2*" sets the quantity: 4.50 for one milk and 2 * 2.00 for the bread make 8.50.
    scan("2*6221000000024");
    EXPECT_EQ(names(display), (std::vector<std::string>{"حليب", "خبز"}));
    EXPECT_EQ(display.total_text(), "8.50");
    // The key goes to whatever has the focus, as a real key press would. Without a focused widget
    // the window itself receives it.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : window.get(), Qt::Key_Escape);  // clears the cart
    ui::finish_background_work();
    EXPECT_TRUE(display.lines().empty());
}

}  // namespace
