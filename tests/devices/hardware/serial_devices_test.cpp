// The serial drawer and scale against a pseudo-terminal pair, and HardwareManager's choice of drawer.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "devices/hardware/cash_drawer.hpp"
#include "devices/hardware/hardware_manager.hpp"
#include "devices/hardware/scale.hpp"
#include "devices/hardware/serial_line.hpp"
#include "tests/support/pty_device.hpp"
#include "tests/devices/printing/loopback_printer.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

using devices::CashDrawer;
using devices::Scale;

std::string bytes_of(std::initializer_list<int> decimals) {
    std::string bytes;
    for (int d : decimals) bytes.push_back(static_cast<char>(d));
    return bytes;
}

TEST(SerialDrawerTest, EachDrawerTypeSendsItsKick) {
    struct Case {
        const char* type;
        std::string kick;
    };
    for (const Case& c : {Case{"epson", bytes_of({27, 112, 0, 25, 250})}, Case{"star", bytes_of({7})},
                          Case{"generic", bytes_of({27, 112, 0, 50, 255})}, Case{"bixolon", bytes_of({27, 112, 0, 50, 50})},
                          Case{"no-such-type", bytes_of({27, 112, 0, 50, 255})}}) {
        PtyDevice drawer;
        const devices::DrawerResult result = CashDrawer(drawer.port(), c.type).open();
        EXPECT_TRUE(result.success) << c.type << ": " << result.message;
        EXPECT_EQ(result.message, "تم فتح الدرج بنجاح");
        EXPECT_EQ(drawer.read(c.kick.size() + 1, 300), c.kick) << c.type;
    }
}

TEST(SerialDrawerTest, MissingOrBrokenPortIsReported) {
    EXPECT_EQ(CashDrawer("").open().message, "لم يتم تحديد منفذ الدرج");
    const devices::DrawerResult broken = CashDrawer("/dev/orvessa-no-such-port").open();
    EXPECT_FALSE(broken.success);
    EXPECT_EQ(broken.message.rfind("خطأ في المنفذ: ", 0), 0u) << broken.message;
}

TEST(ScaleLineTest, ProtocolsHaveTheirLineParameters) {
    EXPECT_EQ(devices::scale_line("cas").data_bits, 7);
    EXPECT_EQ(devices::scale_line("cas").stop_bits, 2);
    for (const char* protocol : {"generic", "toledo", "digi", "unknown"}) {
        const devices::SerialLine line = devices::scale_line(protocol);
        EXPECT_EQ(line.baud, 9600);
        EXPECT_EQ(line.data_bits, 8);
        EXPECT_EQ(line.stop_bits, 1);
    }
}

TEST(WeightParseTest, PatternsAreTriedInOrder) {
    struct Case {
        const char* line;
        std::optional<double> kilograms;
    };
    for (const Case& c : {Case{"ST,GS 1.250kg", 1.25}, Case{"1250 g", 1.25}, Case{"W: 0.755", 0.755}, Case{"0.500", 0.5},
                          Case{"50 g", 50}, Case{"US,GS  2.5 KG", 2.5}, Case{"s 3", 3}, Case{"101g", 0.101},
                          Case{"ERR", std::nullopt}, Case{"", std::nullopt}, Case{"1.2.3", std::nullopt}}) {
        const std::optional<double> parsed = devices::parse_weight_line(c.line);
        ASSERT_EQ(parsed.has_value(), c.kilograms.has_value()) << c.line;
        if (parsed) {
            EXPECT_DOUBLE_EQ(*parsed, *c.kilograms) << c.line;
        }
    }
}

// Plays a scale that answers "W\r\n" with `answer` (or stays silent when it is empty).
std::future<std::string> scale_answering(PtyDevice& scale, std::string answer) {
    return std::async(std::launch::async, [&scale, answer] {
        std::string request = scale.read(3, 3000);
        if (request == "W\r\n" && !answer.empty()) scale.write(answer);
        return request;
    });
}

TEST(ScaleTest, EachScaleLineGivesItsWeight) {
    struct Case {
        const char* answer;
        double kilograms;
    };
    for (const Case& c : {Case{"ST,GS 1.250kg\r\n", 1.25}, Case{"1250 g\r\n", 1.25}, Case{"W: 0.755\r\n", 0.755},
                          Case{"0.500\r\n", 0.5}, Case{"50 g\r\n", 50}, Case{"0.500\xb0\r\n", 0.5}}) {
        PtyDevice device;
        auto request = scale_answering(device, c.answer);
        Scale scale(device.port(), "generic");
        const devices::WeightReading reading = scale.read_weight();
        EXPECT_EQ(request.get(), "W\r\n");
        ASSERT_TRUE(reading.weight) << c.answer << ": " << reading.message;
        EXPECT_DOUBLE_EQ(*reading.weight, c.kilograms) << c.answer;
        EXPECT_EQ(reading.message, "تم قراءة الوزن");
        EXPECT_EQ(scale.last_weight(), reading.weight);
    }
}

TEST(ScaleTest, SilentOrGarbledScaleGivesNoWeightAndKeepsTheLastOne) {
    PtyDevice device;
    Scale scale(device.port(), "cas");
    auto good = scale_answering(device, "1.5kg\r\n");
    ASSERT_TRUE(scale.read_weight().weight);
    good.get();
    for (const char* answer : {"", "ERR\r\n"}) {
        auto request = scale_answering(device, answer);
        const devices::WeightReading reading = scale.read_weight();
        request.get();
        EXPECT_FALSE(reading.weight) << answer;
        EXPECT_EQ(reading.message, "لم يتم التعرف على تنسيق الوزن");
        EXPECT_EQ(scale.last_weight(), std::optional<double>(1.5));
    }
    EXPECT_EQ(Scale("").read_weight().message, "لم يتم تحديد منفذ الميزان");
}

class HardwareManagerTest : public StoreTest {};

TEST_F(HardwareManagerTest, KickGoesThroughThePrinterElseTheSerialDrawer) {
    PtyDevice drawer;
    db->set_setting("drawer_enabled", "1");
    db->set_setting("drawer_port", drawer.port());
    db->set_setting("drawer_type", "star");
    devices::HardwareManager hardware(*db);
    {
        LoopbackPrinter printer;
        db->set_setting("printer_name", printer.target());
        EXPECT_EQ(hardware.open_drawer().message, "تم إرسال أمر فتح الدرج");
        EXPECT_EQ(printer.wait_for_jobs(1).size(), 1u);
        EXPECT_EQ(drawer.read(1, 200), "");  // the serial drawer is not touched
    }
    db->set_setting("printer_name", "tcp:127.0.0.1:" + std::to_string(refused_port()));
    EXPECT_EQ(hardware.open_drawer().message, "تم فتح الدرج بنجاح");
    EXPECT_EQ(drawer.read(2, 300), "\x07");

    db->set_setting("drawer_enabled", "0");
    db->set_setting("printer_name", "");
    EXPECT_EQ(hardware.open_drawer().message, "فشل فتح الدرج عبر الطابعة والسيريال: لم يتم اختيار طابعة");

    db->set_setting("drawer_enabled", "1");
    db->set_setting("auto_open_drawer_on_cash_sale", "0");
    const devices::DrawerResult refused = hardware.open_drawer();
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, "الفتح التلقائي للدرج معطل من الإعدادات");
    EXPECT_EQ(drawer.read(1, 200), "");
}

TEST_F(HardwareManagerTest, AsyncOpeningTriesOnceMoreAfterAFailure) {
    db->set_setting("drawer_enabled", "1");
    db->set_setting("drawer_port", "/dev/orvessa-no-such-port");
    std::promise<devices::DrawerResult> finished;
    devices::HardwareManager(*db).open_drawer_async([&](const devices::DrawerResult& r) { finished.set_value(r); });
    const devices::DrawerResult result = finished.get_future().get();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message.rfind("خطأ في المنفذ: ", 0), 0u);
}

TEST_F(HardwareManagerTest, WeightIsReadOnlyFromAnEnabledScale) {
    devices::HardwareManager hardware(*db);
    EXPECT_EQ(hardware.read_weight().message, "الميزان غير مفعل");
    PtyDevice device;
    db->set_setting("scale_enabled", "1");
    db->set_setting("scale_port", device.port());
    auto request = scale_answering(device, "W: 0.755\r\n");
    const devices::WeightReading reading = hardware.read_weight();
    request.get();
    EXPECT_EQ(reading.weight, std::optional<double>(0.755));
    EXPECT_EQ(hardware.last_weight(), reading.weight);
}

}  // namespace
}  // namespace orvessa::testing
