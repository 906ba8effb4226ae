// Workbooks through the import: an XLSX with three sheets and an XLS, both written here by the Debian
// spreadsheet writers for Python (openpyxl, xlwt), read by the program's readers and imported into a store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "devices/export/workbook_reader.hpp"
#include "store/core/errors.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using orvessa::testing::StoreTest;

namespace {

class WorkbookImportTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        devices::install_workbook_reader();
    }
    // Runs a Python script that writes `file`; false when the writer is not on this machine.
    bool python_writes(const std::string& script, const std::filesystem::path& file) {
        std::filesystem::path source = temp.path() / "write_fixture.py";
        std::ofstream(source) << script;
        std::string command = "/usr/bin/python3 '" + source.string() + "' '" + file.string() + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
    }
    Json run(const std::filesystem::path& path) { return call("import_external_data_file", Json::array({path.string()})); }
};

TEST_F(WorkbookImportTest, AnXlsxWithThreeSheetsIsReadAndImportedOnce) {
    std::filesystem::path file = temp.path() / "shop.xlsx";
    ASSERT_TRUE(python_writes(R"(import sys, openpyxl
book = openpyxl.Workbook()
products = book.active
products.title = "Products"
products.append(["Name", "Barcode", "Cost Price", "Price", "Qty"])
products.append(["Tea", "T-1", 2.5, 4, 10])
products.append(["Coffee", "C-1", "1,234.50", 9, None])
customers = book.create_sheet("العملاء")
customers.append(["اسم العميل", "جوال", "الرصيد"])
customers.append(["سامي", "0599", 100])
debts = book.create_sheet("Receivables")
debts.append(["Customer", "Debit", "Credit"])
debts.append(["سامي", 100, 30])
book.save(sys.argv[1])
)",
                              file));
    std::vector<external_import::ImportTable> tables = devices::read_xlsx(file);
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[1].name, "العملاء");
    EXPECT_EQ(tables[0].rows[2], (std::vector<std::string>{"Coffee", "C-1", "1,234.50", "9"}));

    Json result = run(file);
    EXPECT_EQ(result["sheets_processed"], 3);
    EXPECT_EQ(result["products_created"], 2);
    EXPECT_EQ(result["customers_created"], 1);
    EXPECT_EQ(result["customer_transactions_created"], 1);
    EXPECT_TRUE(result["errors"].empty()) << result.dump();
    EXPECT_DOUBLE_EQ(scalar("SELECT cost_price FROM products WHERE name = 'Coffee'").get<double>(), 1234.5);
    EXPECT_EQ(scalar("SELECT name FROM customers"), "سامي");
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers").get<double>(), 170);

    Json again = run(file);
    EXPECT_EQ(again["products_created"], 0);
    EXPECT_EQ(again["customers_created"], 0);
    EXPECT_EQ(again["customer_transactions_created"], 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers").get<double>(), 170);
}

TEST_F(WorkbookImportTest, AnXlsIsReadThroughFreeXl) {
    std::filesystem::path file = temp.path() / "suppliers.xls";
    if (!python_writes(R"(import sys, xlwt
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("suppliers")
for column, title in enumerate(["Supplier", "Phone", "Balance"]):
    sheet.write(0, column, title)
sheet.write(1, 0, "مورد الشاي")
sheet.write(1, 1, "0591")
sheet.write(1, 2, 250.5)
book.save(sys.argv[1])
)",
                       file))
        GTEST_SKIP() << "python3-xlwt is not installed";
    std::vector<external_import::ImportTable> tables = devices::read_xls(file);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows[1], (std::vector<std::string>{"مورد الشاي", "0591", "250.5"}));
    Json result = run(file);
    EXPECT_EQ(result["suppliers_created"], 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM suppliers").get<double>(), 250.5);
}

TEST_F(WorkbookImportTest, AFileThatIsNoWorkbookIsRefused) {
    std::filesystem::path file = temp.path() / "fake.xlsx";
    std::ofstream(file) << "PK not really";
    EXPECT_THROW(run(file), UserError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products").get<int>(), 0);
}

}  // namespace
