// PrinterManager on a real store: invoices read through the operations, printed to a loopback network
// printer, with the drawer kick first and the A4 document when the printer is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>

#include "devices/export/gui_context.hpp"
#include "devices/printing/escpos.hpp"
#include "devices/printing/printer_manager.hpp"
#include "devices/printing/receipt_settings.hpp"
#include "devices/printing/workstation_printer.hpp"
#include "i18n/language.hpp"
#include "store/core/paths.hpp"
#include "tests/devices/printing/loopback_printer.hpp"
#include "tests/devices/printing/receipt_decoder.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {
namespace {

using devices::PrinterManager;
using devices::PrintResult;

class PrinterManagerTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(devices::ensure_gui_application(), "");  // PDF work from worker threads needs it made here
        if (const char* home = std::getenv("HOME")) saved_home = home;
        setenv("HOME", temp.path().c_str(), 1);  // the A4 documents land in this test's folder
        saved_currency = i18n::get_currency();
        i18n::set_currency("ILS");
        tea = call("add_product", Json::array(), {{"name", "شاي"}, {"barcode", "100"}, {"category_id", nullptr}, {"unit", "قطعة"},
                                                 {"cost_price", 5}, {"sell_price", 10}, {"stock_qty", 50}})
                  .get<int64_t>();
        customer = call("add_customer", Json::array({"أحمد"})).get<int64_t>();
    }
    void TearDown() override {
        setenv("HOME", saved_home.c_str(), 1);
        i18n::set_currency(saved_currency);  // the display currency is process-wide
        StoreTest::TearDown();
    }

    int64_t sale(double total, double paid, Json customer_id, const char* method) {
        Json kwargs = {{"branch_id", 1}, {"user_id", 1}, {"customer_id", customer_id},
                       {"items", Json::array({{{"product_id", tea}, {"quantity", total / 10}, {"unit_price", 10}}})},
                       {"subtotal", total}, {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0},
                       {"tax_amount", 0}, {"total", total}, {"paid_amount", paid}, {"payment_method", method}};
        return call("create_invoice", Json::array(), kwargs).get<int64_t>();
    }

    // A manager as a screen makes it: settings read now; A4 documents "printed" into `printed_documents`.
    PrinterManager manager() {
        PrinterManager made(*db, Actor::local_owner());
        made.set_file_printer([this](const std::filesystem::path& document) { printed_documents.push_back(document); });
        return made;
    }

    PrintResult print_and_wait(const PrinterManager& printer, int64_t invoice_id) {
        std::promise<PrintResult> finished;
        printer.print_invoice_async(invoice_id, [&](const PrintResult& result) { finished.set_value(result); });
        return finished.get_future().get();
    }

    std::string saved_home;
    std::string saved_currency;
    int64_t tea = 0;
    int64_t customer = 0;
    std::vector<std::filesystem::path> printed_documents;
};

TEST_F(PrinterManagerTest, ReceiptOfACreditSaleShowsTheCustomersDebtFromTheStore) {
    sale(100, 0, customer, "credit");
    const int64_t id = sale(100, 60, customer, "credit");
    const std::optional<std::string> bytes = manager().receipt_bytes(id);
    ASSERT_TRUE(bytes);
    const DecodedReceipt decoded = decode_receipt(*bytes);
    const Json invoice = call("get_invoice_by_id", Json::array({id}));
    for (const std::string& line : std::vector<std::string>{"العميل / Customer: أحمد", "مديونية سابقة / Previous Debt: 100.00 ILS",
                                    "دين هذه الفاتورة / This Invoice Debt: 40.00 ILS",
                                    "إجمالي المتبقي على العميل / Total Customer Due: 140.00 ILS",
                                    "رقم / No: " + invoice["invoice_number"].get<std::string>(), "10 x 10.00 = 100.00"})
        EXPECT_NE(std::find(decoded.lines.begin(), decoded.lines.end(), printable_form(line)), decoded.lines.end()) << line;
    EXPECT_NE(std::find_if(decoded.lines.begin(), decoded.lines.end(), [](const std::string& l) { return l.rfind("الفرع / Branch: ", 0) == 0; }),
              decoded.lines.end());
    EXPECT_FALSE(manager().receipt_bytes(id + 100));
}

TEST_F(PrinterManagerTest, MixedPaymentSplitsAreReadThroughTheStore) {
    Json kwargs = {{"branch_id", 1}, {"user_id", 1}, {"customer_id", customer},
                   {"items", Json::array({{{"product_id", tea}, {"quantity", 10}, {"unit_price", 10}}})},
                   {"subtotal", 100}, {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0}, {"tax_amount", 0},
                   {"total", 100}, {"cash_amount", 60},
                   {"checks", Json::array({{{"check_number", "9"}, {"bank_name", "B"}, {"amount", 40}, {"due_date", "2026-04-01"}}})}};
    const int64_t id = call("create_invoice_with_mixed_collection", Json::array(), kwargs).get<int64_t>();
    const DecodedReceipt decoded = decode_receipt(*manager().receipt_bytes(id));
    for (const char* line : {"تفاصيل الدفعات / Payment Details", "نقدي / Cash: 60.00 ILS", "شيك / Check: 40.00 ILS | Due: 2026-04-01"})
        EXPECT_NE(std::find(decoded.lines.begin(), decoded.lines.end(), printable_form(line)), decoded.lines.end()) << line;
}

TEST_F(PrinterManagerTest, ReceiptArrivesWholeAtANetworkPrinterAfterTheDrawerKick) {
    LoopbackPrinter printer;
    db->set_setting("printer_name", printer.target());
    const int64_t id = sale(20, 20, nullptr, "cash");
    const PrinterManager manager = this->manager();
    const PrintResult result = print_and_wait(manager, id);
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_TRUE(result.printed_raw);
    const std::vector<std::string> jobs = printer.wait_for_jobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0], std::string(devices::kPrinterDrawerKick));
    EXPECT_EQ(jobs[1], *manager.receipt_bytes(id));
    EXPECT_TRUE(printed_documents.empty());
}

// The shared setting may name a queue or a network printer; a file or device only this workstation's own
// local_config.json names, and a store that still holds one (an older store) prints to the default printer.
TEST_F(PrinterManagerTest, OnlyTheWorkstationsOwnConfigNamesAFilePrinter) {
    struct ResetWorkstation {
        ~ResetWorkstation() { devices::set_workstation_printer(std::nullopt); }
    } reset;
    const std::filesystem::path receipts = temp.path() / "receipts.bin";
    db->set_setting("printer_name", "file:" + receipts.string());
    EXPECT_EQ(manager().settings().printer_name, "");
    db->set_setting("printer_name", "Counter");
    EXPECT_EQ(manager().settings().printer_name, "Counter");

    const std::filesystem::path workstation = temp.path() / "workstation";
    std::filesystem::create_directories(workstation);
    EXPECT_EQ(devices::read_workstation_printer(workstation), std::nullopt);
    update_local_config(workstation, [&](Json& c) { c["printer_name"] = " file:" + receipts.string() + " "; });
    EXPECT_EQ(std::filesystem::status(workstation / "local_config.json").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    devices::set_workstation_printer(devices::read_workstation_printer(workstation));
    db->set_setting("drawer_kick_enabled", "0");
    const int64_t id = sale(10, 10, nullptr, "cash");
    const PrinterManager printer = manager();
    EXPECT_EQ(printer.settings().printer_name, "file:" + receipts.string());
    ASSERT_TRUE(printer.print_invoice(id).printed_raw);
    std::ifstream written(receipts, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), *printer.receipt_bytes(id));
}

TEST_F(PrinterManagerTest, KickBeforePrintingFollowsBothDrawerSettings) {
    struct Case {
        const char* kick_enabled;
        const char* auto_open;
        size_t kicks;
    };
    for (const Case& c : {Case{"1", "1", 1}, Case{"0", "1", 0}, Case{"1", "0", 0}}) {
        LoopbackPrinter printer;
        db->set_setting("printer_name", printer.target());
        db->set_setting("drawer_kick_enabled", std::string(c.kick_enabled));
        db->set_setting("auto_open_drawer_on_cash_sale", std::string(c.auto_open));
        ASSERT_TRUE(manager().print_invoice(sale(10, 10, nullptr, "cash")).printed_raw);
        const std::vector<std::string> jobs = printer.wait_for_jobs(c.kicks + 1);
        EXPECT_EQ(jobs.size(), c.kicks + 1) << c.kick_enabled << c.auto_open;
        EXPECT_EQ(std::count(jobs.begin(), jobs.end(), std::string(devices::kPrinterDrawerKick)), static_cast<long>(c.kicks));
    }
}

TEST_F(PrinterManagerTest, RefusedPrinterFallsBackToTheA4Document) {
    db->set_setting("printer_name", "tcp:127.0.0.1:" + std::to_string(refused_port()));
    const int64_t id = sale(20, 20, nullptr, "cash");
    const PrintResult result = print_and_wait(manager(), id);
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_FALSE(result.printed_raw);
    EXPECT_FALSE(result.message.empty());  // why the receipt printer was not used
    ASSERT_EQ(printed_documents.size(), 1u);
    EXPECT_EQ(printed_documents[0], result.document);
    EXPECT_EQ(result.document.filename().string().rfind("invoice_full_INV-", 0), 0u);
    EXPECT_EQ(result.document.extension(), ".pdf");
    EXPECT_GT(std::filesystem::file_size(result.document), 1000u);
}

TEST_F(PrinterManagerTest, A4SettingSendsNoRawJob) {
    LoopbackPrinter printer;
    db->set_setting("printer_name", printer.target());
    db->set_setting("printer_type", "A4");
    db->set_setting("drawer_kick_enabled", "0");
    const PrintResult result = manager().print_invoice(sale(20, 20, nullptr, "cash"));
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_FALSE(result.printed_raw);
    EXPECT_EQ(printed_documents.size(), 1u);
    EXPECT_TRUE(printer.jobs().empty());
}

TEST_F(PrinterManagerTest, MissingInvoicePrintsNothing) {
    LoopbackPrinter printer;
    db->set_setting("printer_name", printer.target());
    db->set_setting("drawer_kick_enabled", "0");
    const PrintResult result = manager().print_invoice(999);
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(printed_documents.empty());
    EXPECT_TRUE(printer.jobs().empty());
}

TEST_F(PrinterManagerTest, DrawerKickThroughThePrinterNeedsAPrinter) {
    const devices::DrawerResult without = manager().open_drawer();
    EXPECT_FALSE(without.success);
    EXPECT_EQ(without.message, "لم يتم اختيار طابعة");

    LoopbackPrinter printer;
    db->set_setting("printer_name", printer.target());
    const devices::DrawerResult with = manager().open_drawer();
    EXPECT_TRUE(with.success);
    EXPECT_EQ(with.message, "تم إرسال أمر فتح الدرج");
    EXPECT_EQ(printer.wait_for_jobs(1), std::vector<std::string>{std::string(devices::kPrinterDrawerKick)});
}

}  // namespace
}  // namespace orvessa::testing
