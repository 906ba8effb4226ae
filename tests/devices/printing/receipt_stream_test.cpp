// The receipt stream read back: commands, every text line in reading order, and the cases a counter meets.
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/printing/escpos.hpp"
#include "devices/printing/receipt_text.hpp"
#include "tests/devices/printing/receipt_decoder.hpp"

namespace orvessa::testing {
namespace {

using devices::ReceiptInvoice;
using devices::ReceiptSettings;

ReceiptSettings shop_settings() {
    ReceiptSettings settings;
    settings.store_phone = "0599-123456";
    settings.store_address = "رام الله - شارع الإرسال";
    settings.tax_number = "562000111";
    settings.currency_symbol = "ILS";
    return settings;
}

ReceiptInvoice basic_invoice() {
    ReceiptInvoice invoice;
    invoice.id = 7;
    invoice.invoice_number = "INV-20260315-0001";
    invoice.invoice_barcode = "1000000000077";
    invoice.created_at = "2026-03-15 01:30:45";
    invoice.payment_method = "cash";
    invoice.total = 20;
    invoice.paid = 20;
    invoice.branch_name = "الفرع الرئيسي";
    invoice.lines = {{"شاي أخضر (علبة)", 2, 10, 20}};
    return invoice;
}

bool has_line(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), printable_form(wanted)) != lines.end();
}

struct ReceiptCase {
    const char* name;
    void (*arrange)(ReceiptInvoice&);
    std::vector<std::string> expected;  // lines the receipt must hold
    std::vector<std::string> absent;    // lines it must not hold
};

class ReceiptCaseTest : public ::testing::TestWithParam<ReceiptCase> {};

TEST_P(ReceiptCaseTest, DecodedStreamHoldsTheCaseLines) {
    ReceiptInvoice invoice = basic_invoice();
    GetParam().arrange(invoice);
    const DecodedReceipt decoded = decode_receipt(devices::receipt_bytes(invoice, shop_settings()));
    for (const std::string& line : GetParam().expected) EXPECT_TRUE(has_line(decoded.lines, line)) << line;
    for (const std::string& line : GetParam().absent) EXPECT_FALSE(has_line(decoded.lines, line)) << line;
}

const std::string kFiftyCharacters = "مكنسة كهربائية لاسلكية قوية جدا مع ملحقات عديدة XL";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptCaseTest,
    ::testing::Values(
        ReceiptCase{"debt_on_top_of_earlier_debt",
                    [](ReceiptInvoice& i) {
                        i.total = 100, i.paid = 60, i.customer_name = "أحمد", i.customer_balance = 140;
                        i.payment_method = "credit";
                    },
                    {"العميل / Customer: أحمد", "المتبقي على الفاتورة / Invoice Due: 40.00 ILS",
                     "مديونية سابقة / Previous Debt: 100.00 ILS", "دين هذه الفاتورة / This Invoice Debt: 40.00 ILS",
                     "إجمالي المتبقي على العميل / Total Customer Due: 140.00 ILS", "طريقة الدفع / Payment: دين / Credit"},
                    {}},
        ReceiptCase{"overpaid_owes_nothing", [](ReceiptInvoice& i) { i.total = 50, i.paid = 70; },
                    {"المتبقي على الفاتورة / Invoice Due: 0.00 ILS", "المدفوع / Paid: 70.00 ILS"}, {}},
        ReceiptCase{"walk_in_cash_sale", [](ReceiptInvoice&) {},
                    {"العميل / Customer: زبون عام", "مديونية سابقة / Previous Debt: 0.00 ILS",
                     "طريقة الدفع / Payment: نقدي / Cash", "الفرع / Branch: الفرع الرئيسي"},
                    {}},
        ReceiptCase{"mixed_payment_one_line_per_split",
                    [](ReceiptInvoice& i) {
                        i.total = 100, i.paid = 100, i.payment_method = "mixed";
                        i.splits = {{"cash", 60, "ILS", ""}, {" Check ", 40, "", "2026-04-01"}};
                    },
                    {"تفاصيل الدفعات / Payment Details", "نقدي / Cash: 60.00 ILS", "شيك / Check: 40.00 ILS | Due: 2026-04-01"},
                    {"طريقة الدفع / Payment: mixed"}},
        ReceiptCase{"long_name_cut_and_quantities",
                    [](ReceiptInvoice& i) {
                        i.lines = {{kFiftyCharacters, 2.0, 10, 20}, {"جبنة", 0.75, 8, 6}};
                        i.total = 26, i.paid = 26;
                    },
                    {"مكنسة كهربائية لاسلكية قوية جدا مع م", "2 x 10.00 = 20.00", "0.75 x 8.00 = 6.00"},
                    {kFiftyCharacters}},
        ReceiptCase{"foreign_currency_invoice_keeps_its_code",
                    [](ReceiptInvoice& i) {
                        i.currency_code = "USD", i.exchange_rate = 3.5, i.total = 10, i.paid = 4;
                        i.customer_name = "سامي", i.customer_balance = 21;
                    },
                    {"الإجمالي / Total: 10.00 USD", "المتبقي على الفاتورة / Invoice Due: 6.00 USD",
                     "دين هذه الفاتورة / This Invoice Debt: 21.00 ILS", "مديونية سابقة / Previous Debt: 0.00 ILS",
                     "إجمالي المتبقي على العميل / Total Customer Due: 21.00 ILS"},
                    {"الإجمالي / Total: 10.00 ILS"}}),
    [](const ::testing::TestParamInfo<ReceiptCase>& info) { return info.param.name; });

TEST(ReceiptStreamTest, EveryLineComesBackInOrderBetweenTheCommands) {
    const ReceiptInvoice invoice = basic_invoice();
    const ReceiptSettings settings = shop_settings();
    const std::vector<std::string> lines = devices::receipt_lines(invoice, settings);
    const DecodedReceipt decoded = decode_receipt(devices::receipt_bytes(invoice, settings));

    ASSERT_GE(decoded.lines.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(decoded.lines[i], printable_form(lines[i])) << i;
    EXPECT_EQ(lines.front(), settings.store_name);
    EXPECT_EQ(lines[lines.size() - 2], "طبعت بواسطة نظام أورفيسا / Printed by Orvessa POS");
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(40, '-')), 5);

    std::vector<std::string> names;
    for (const DecodedCommand& command : decoded.commands) names.push_back(command.name);
    EXPECT_EQ(names, (std::vector<std::string>{"init", "justify", "hri", "module_width", "height", "code128", "cut"}));
    EXPECT_EQ(decoded.commands[1].argument, 2);
    EXPECT_EQ(decoded.commands[2].argument, 2);
    EXPECT_EQ(decoded.commands[3].argument, 2);
    EXPECT_EQ(decoded.commands[4].argument, 80);
    EXPECT_EQ(decoded.commands[6].argument, 1);
    EXPECT_EQ(decoded.commands[5].data, "{B1000000000077");
}

TEST(ReceiptStreamTest, InvoiceWithoutBarcodePrintsReturnNumberAsTextAndCode128) {
    ReceiptInvoice invoice = basic_invoice();
    invoice.invoice_barcode.clear();
    const DecodedReceipt decoded = decode_receipt(devices::receipt_bytes(invoice, shop_settings()));
    const std::string code = "RET-INV-20260315-0001";
    EXPECT_TRUE(has_line(decoded.lines, "باركود الإرجاع / Return Barcode: " + code));
    auto barcode = std::find_if(decoded.commands.begin(), decoded.commands.end(), [](const auto& c) { return c.name == "code128"; });
    ASSERT_NE(barcode, decoded.commands.end());
    EXPECT_EQ(barcode->data, "{B" + code);
    EXPECT_EQ(barcode->argument, static_cast<int>(code.size()) + 2);
}

TEST(ReceiptStreamTest, BarcodeKeepsAsciiAndIsLeftOutWhenNothingPrintableRemainsOrItIsTooLong) {
    struct Case {
        std::string barcode;
        std::optional<std::string> printed;
    };
    for (const Case& c : {Case{"RET-١٢A7", "RET-A7"}, Case{"١٢٣", std::nullopt},
                          Case{std::string(devices::kMaxCode128Length + 1, '7'), std::nullopt},
                          Case{std::string(devices::kMaxCode128Length, '7'), std::string(devices::kMaxCode128Length, '7')}}) {
        const DecodedReceipt decoded = decode_receipt(devices::escpos_receipt({"x", ""}, c.barcode));
        auto barcode = std::find_if(decoded.commands.begin(), decoded.commands.end(), [](const auto& k) { return k.name == "code128"; });
        if (!c.printed) {
            EXPECT_EQ(barcode, decoded.commands.end()) << c.barcode;
            EXPECT_EQ(std::count_if(decoded.commands.begin(), decoded.commands.end(), [](const auto& k) { return k.name == "hri"; }), 0);
        } else {
            ASSERT_NE(barcode, decoded.commands.end()) << c.barcode;
            EXPECT_EQ(barcode->data, "{B" + *c.printed);
            EXPECT_EQ(barcode->argument, static_cast<int>(c.printed->size()) + 2);
        }
    }
}

TEST(ReceiptStreamTest, OptionalHeaderAndFooterLinesAppearOnlyWhenSet) {
    ReceiptSettings settings = shop_settings();
    settings.store_phone.clear();
    settings.tax_number.clear();
    settings.store_name_en.clear();
    settings.store_footer_en.clear();
    settings.store_address_en = "Ramallah";
    const std::vector<std::string> lines = devices::receipt_lines(basic_invoice(), settings);
    EXPECT_EQ(lines[1], "رام الله - شارع الإرسال");
    EXPECT_EQ(lines[2], "Ramallah");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Phone"), std::string::npos);
        EXPECT_EQ(line.find("VAT"), std::string::npos);
        EXPECT_NE(line, "Thank you for your visit!");
    }
}

}  // namespace
}  // namespace orvessa::testing
