// The external data import on small files made here: a CSV with Arabic headers and a byte-order mark, a
// foreign SQLite file with likely table names, number cells as people write them, bad rows, and re-imports.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "store/accounting/trial_balance.hpp"
#include "store/core/errors.hpp"
#include "store/import/import_numbers.hpp"
#include "store/import/import_operations.hpp"
#include "store/import/import_tables.hpp"
#include "tests/store/accounting/accounting_fixture.hpp"

using namespace orvessa;
using orvessa::testing::AccountingTest;

namespace {

struct NumberCase {
    const char* text;
    external_import::CellNumber::State state;
    double value;
};

TEST(ImportNumbers, CellsAreReadAsWrittenAndNeverSilentlyZero) {
    using S = external_import::CellNumber::State;
    const NumberCase cases[] = {
        {"1,234.50", S::Number, 1234.5},  {"١٢٣٤٫٥", S::Number, 1234.5},    {"1٬250,5", S::Number, 1250.5},
        {"1.234,50", S::Number, 1234.5},  {"1,234,567", S::Number, 1234567}, {" -12.5 ", S::Number, -12.5},
        {"٣", S::Number, 3},              {"", S::Empty, 0},                 {"  ", S::Empty, 0},
        {"abc", S::Unreadable, 0},        {"1,2.3.4", S::Unreadable, 0},     {"12kg", S::Unreadable, 0},
        {"-", S::Unreadable, 0},
    };
    for (const NumberCase& c : cases) {
        external_import::CellNumber cell = external_import::read_cell_number(c.text);
        EXPECT_EQ(cell.state, c.state) << c.text;
        EXPECT_DOUBLE_EQ(cell.value, c.value) << c.text;
    }
}

TEST(ImportTables, CsvKeepsQuotedDelimitersAndFindsTheSemicolon) {
    external_import::ImportTable table = external_import::read_csv_table("\xEF\xBB\xBF" "a;b\r\n\"x;1\";\"say \"\"hi\"\"\"\n\n3;4", "t");
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(table.rows[1], (std::vector<std::string>{"x;1", "say \"hi\""}));
    EXPECT_EQ(table.rows[2], (std::vector<std::string>{"3", "4"}));
}

class ImportTest : public AccountingTest {
protected:
    std::filesystem::path write(const std::string& name, const std::string& content) {
        std::filesystem::path path = temp.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    Json run(const std::filesystem::path& path) { return call("import_external_data_file", Json::array({path.string()})); }
    double trial_balance_net() {
        double net = 0;
        for (const Json& row : trial_balance_rows(*db, std::nullopt, std::nullopt)) net += row["closing_net"].get<double>();
        return net;
    }
    Json product(const std::string& name) {
        return query("SELECT * FROM products WHERE name = ?", Json::array({name}))[0];
    }
};

TEST_F(ImportTest, AnArabicCsvOfProductsIsImportedOnceWithItsStockInTheBooks) {
    auto path = write("اصناف المحل.csv",
                      "\xEF\xBB\xBF" "اسم الصنف,باركود,سعر الشراء,سعر البيع,الكمية,الفئة\n"
                      "سكر,111,\"1,234.50\",1500,10,مواد\n"
                      "ملح,222,2,٣,٥,مواد\n"
                      "أرز,333,abc,5,1,مواد\n");
    Json result = run(path);
    EXPECT_EQ(result["source_type"], "tabular");
    EXPECT_EQ(result["vendor_profile"], "generic");
    EXPECT_EQ(result["sheets_processed"], 1);
    EXPECT_EQ(result["products_created"], 2);
    EXPECT_EQ(result["categories_created"], 1);
    EXPECT_EQ(result["skipped"], 1);
    ASSERT_EQ(result["errors"].size(), 1u);
    EXPECT_NE(result["errors"][0].get<std::string>().find("row 4"), std::string::npos);
    EXPECT_DOUBLE_EQ(product("سكر")["cost_price"].get<double>(), 1234.5);
    EXPECT_DOUBLE_EQ(product("ملح")["stock_qty"].get<double>(), 5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE name = 'أرز'").get<int>(), 0);
    // The opening stock is in the branch and the books: 10 x 1234.50 + 5 x 2.
    EXPECT_DOUBLE_EQ(scalar("SELECT quantity FROM branch_stock WHERE product_id = ?", Json::array({product("سكر")["id"]})).get<double>(), 10);
    EXPECT_DOUBLE_EQ(balance("114"), 12355);
    EXPECT_NEAR(trial_balance_net(), 0, 1e-6);

    Json again = run(path);
    EXPECT_EQ(again["products_created"], 0);
    EXPECT_EQ(again["categories_created"], 0);
    EXPECT_EQ(again["products_updated"], 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products").get<int>(), 2);
    EXPECT_DOUBLE_EQ(balance("114"), 12355);

    // A changed quantity comes in as a stock adjustment with its movement.
    write("اصناف المحل.csv", "اسم الصنف,الكمية\nسكر,12\n");
    run(path);
    EXPECT_DOUBLE_EQ(product("سكر")["stock_qty"].get<double>(), 12);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM inventory_movements WHERE movement_type = 'adjustment_in' AND quantity = 2").get<int>(), 1);
}

TEST_F(ImportTest, CustomersWithBalancesAndTheirTransactionsPostOnceAndBalance) {
    auto customers = write("customers.csv", "Name,Mobile,Balance\nسامي,0599,100\nهدى,0598,\n");
    Json result = run(customers);
    EXPECT_EQ(result["customers_created"], 2);
    result = run(customers);  // the same file again: updated, nothing new
    EXPECT_EQ(result["customers_created"], 0);
    EXPECT_EQ(result["customers_updated"], 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM customer_transactions").get<int>(), 1);  // Sami's opening balance
    EXPECT_DOUBLE_EQ(balance("113"), 100);

    auto debts = write("ذمم العملاء.csv", "العميل,مدين,دائن,نوع,المبلغ\nسامي,100,30,,\nسامي,,100,,\nهدى,,,تحصيل,50\n");
    result = run(debts);
    EXPECT_EQ(result["customer_transactions_created"], 3);
    Json types = query("SELECT transaction_type, amount FROM customer_transactions WHERE reference_type = 'external_import' ORDER BY id");
    EXPECT_EQ(types, Json::parse(R"([{"transaction_type":"debt","amount":70.0},{"transaction_type":"payment","amount":100.0},)"
                                 R"({"transaction_type":"payment","amount":50.0}])"));
    // 100 opening + 70 - 100 for Sami; -50 for Huda: the receivables account agrees with the ledgers.
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers WHERE name = 'سامي'").get<double>(), 70);
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers WHERE name = 'هدى'").get<double>(), -50);
    EXPECT_DOUBLE_EQ(balance("113"), 20);
    result = run(debts);
    EXPECT_EQ(result["customer_transactions_created"], 0);
    EXPECT_DOUBLE_EQ(balance("113"), 20);
    EXPECT_NEAR(trial_balance_net(), 0, 1e-6);
}

TEST_F(ImportTest, AForeignSqliteFileIsReadWithItsLikelyNames) {
    std::filesystem::path path = temp.path() / "old_shop.db";
    sqlite3* source = nullptr;
    ASSERT_EQ(sqlite3_open(path.string().c_str(), &source), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(source,
                           "CREATE TABLE Item_Groups (group_id INTEGER, group_name TEXT);"
                           "INSERT INTO Item_Groups VALUES (7, 'Drinks');"
                           "CREATE TABLE items (item_name TEXT, sku TEXT, group_id INTEGER, cost TEXT, price REAL, qty REAL);"
                           "INSERT INTO items VALUES ('Cola', 'C1', 7, '1,5', 3, 24), ('', 'X', 7, '1', 1, 1),"
                           " ('Juice', 'J1', 7, 'n/a', 4, 2);"
                           "CREATE TABLE clients_unused (x TEXT);"
                           "CREATE TABLE customers (full_name TEXT, mobile TEXT, current_balance REAL);"
                           "INSERT INTO customers VALUES ('Rami', '0591', 40);"
                           "CREATE TABLE chart_of_accounts (acc_code TEXT, acc_name TEXT, acc_type TEXT);"
                           "INSERT INTO chart_of_accounts VALUES ('611', 'Rent', 'cost'), ('41', 'Sales income', 'income');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(source);
    Json result = run(path);
    EXPECT_EQ(result["source_type"], "sqlite");
    EXPECT_EQ(result["categories_created"], 1);
    EXPECT_EQ(result["products_created"], 1);
    EXPECT_EQ(result["skipped"], 1);
    ASSERT_EQ(result["errors"].size(), 1u);
    EXPECT_EQ(result["errors"][0].get<std::string>().rfind("product:Juice => ", 0), 0u);
    EXPECT_EQ(result["customers_created"], 1);
    EXPECT_EQ(result["accounts_created"], 1);
    EXPECT_EQ(result["accounts_updated"], 1);
    EXPECT_DOUBLE_EQ(product("Cola")["cost_price"].get<double>(), 1.5);
    EXPECT_EQ(scalar("SELECT account_type FROM accounts WHERE code = '611'"), "expense");
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers WHERE name = 'Rami'").get<double>(), 40);
    EXPECT_NEAR(trial_balance_net(), 0, 1e-6);
    Json again = run(path);
    EXPECT_EQ(again["products_created"], 0);
    EXPECT_EQ(again["customers_created"], 0);
    EXPECT_EQ(again["accounts_created"], 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers WHERE name = 'Rami'").get<double>(), 40);
}

TEST_F(ImportTest, RefusalsChangeNothing) {
    EXPECT_THROW(run(write("notes.txt", "x")), UserError);
    EXPECT_THROW(run(temp.path() / "missing.csv"), UserError);
    EXPECT_THROW(run(write("book.xlsx", "not a zip")), UserError);  // no workbook reader in the store's tests
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products").get<int>(), 0);
}

}  // namespace
