// A file made by an older release: it gains every missing column, keeps its rows and is backfilled.
#include <gtest/gtest.h>

#include "store/schema/table_groups.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using orvessa::testing::StoreTest;

namespace {

class OlderFileTest : public StoreTest {
protected:
    bool initialize_store() const override { return false; }

    // The early form of a few main tables, with rows, as an older release left them.
    void make_older_file() {
        conn().exec(R"(
            CREATE TABLE branches (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, address TEXT, phone TEXT,
                                   is_active INTEGER DEFAULT 1, created_at TEXT DEFAULT CURRENT_TIMESTAMP);
            INSERT INTO branches (name) VALUES ('الفرع القديم');
            CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, barcode TEXT UNIQUE, name TEXT NOT NULL,
                                   category_id INTEGER, unit TEXT DEFAULT 'قطعة', cost_price REAL DEFAULT 0,
                                   sell_price REAL NOT NULL, stock_qty REAL DEFAULT 0, min_stock_qty REAL DEFAULT 0,
                                   image_path TEXT, is_composite INTEGER DEFAULT 0, is_restaurant_item INTEGER DEFAULT 0,
                                   is_active INTEGER DEFAULT 1, created_at TEXT DEFAULT CURRENT_TIMESTAMP);
            INSERT INTO products (barcode, name, sell_price, stock_qty) VALUES ('6291041500213', 'حليب', 4.5, 12),
                                                                             (NULL, 'خبز', 2, 30);
            CREATE TABLE product_units (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL,
                                        unit_name TEXT NOT NULL, quantity_per_unit REAL NOT NULL, sell_price REAL,
                                        barcode TEXT);
            INSERT INTO product_units (product_id, unit_name, quantity_per_unit, sell_price) VALUES (1, 'كرتونة', 12, 50);
            CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_number TEXT UNIQUE NOT NULL,
                                   invoice_type TEXT DEFAULT 'sale', branch_id INTEGER, user_id INTEGER,
                                   customer_id INTEGER, subtotal REAL DEFAULT 0, discount_type TEXT,
                                   discount_value REAL DEFAULT 0, tax_rate REAL DEFAULT 0, tax_amount REAL DEFAULT 0,
                                   total REAL DEFAULT 0, paid_amount REAL DEFAULT 0, payment_method TEXT DEFAULT 'cash',
                                   status TEXT DEFAULT 'completed', notes TEXT,
                                   created_at TEXT DEFAULT CURRENT_TIMESTAMP);
            INSERT INTO invoices (invoice_number, total, paid_amount, branch_id) VALUES ('INV-20250101-0001', 10, 10, 1),
                                                                                         ('INV-20250101-0002', 5, 0, 1);
            CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT, updated_at TEXT DEFAULT CURRENT_TIMESTAMP);
            INSERT INTO settings (key, value) VALUES ('tax_rate', '17'), ('setup_completed', '1');
        )");
    }
};

}  // namespace

TEST_F(OlderFileTest, GainsEveryColumnKeepsEveryRowAndIsBackfilled) {
    make_older_file();
    db->initialize();

    for (const char* table : {"branches", "products", "product_units", "invoices", "settings"}) {
        const schema::TableDef* def = schema::find_table(table);
        Json info = query(std::string("SELECT name FROM pragma_table_info('") + table + "')");
        for (const schema::ColumnDef& column : def->columns) {
            bool present = false;
            for (const Json& row : info) present = present || row["name"] == column.name;
            EXPECT_TRUE(present) << table << "." << column.name;
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM branches"), 1);  // no second "first branch"
    // Added columns carry their defaults in the old rows.
    EXPECT_EQ(query("SELECT is_raw_material, dimension_mode, product_type, pieces_per_unit, sku FROM products WHERE id = 1")[0],
              Json({{"is_raw_material", 0}, {"dimension_mode", "none"}, {"product_type", "standard"},
                    {"pieces_per_unit", 1}, {"sku", nullptr}}));
    EXPECT_EQ(scalar("SELECT language FROM branches WHERE id = 1"), "ar");
    EXPECT_EQ(scalar("SELECT is_default FROM product_units WHERE id = 1"), 0);
    // Backfills: the return barcode and the currency.
    EXPECT_EQ(query("SELECT invoice_barcode, currency_code, exchange_rate FROM invoices ORDER BY id"),
              Json::parse(R"([{"invoice_barcode":"RET-INV-20250101-0001","currency_code":"ILS","exchange_rate":1.0},)"
                          R"({"invoice_barcode":"RET-INV-20250101-0002","currency_code":"ILS","exchange_rate":1.0}])"));
    // The user's settings survive the seeds.
    EXPECT_EQ(db->get_setting("tax_rate"), "17");
    EXPECT_EQ(scalar("PRAGMA foreign_key_check"), nullptr);
    EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
}

TEST_F(OlderFileTest, ARowWithoutACurrencyLaterIsBackfilledOnlyWhenTheColumnIsNew) {
    make_older_file();
    db->initialize();
    // On a current file the backfill of currencies does not rescan invoices...
    conn().execute("INSERT INTO invoices (invoice_number, currency_code, invoice_barcode) VALUES ('X', NULL, '')", nullptr);
    db->initialize();
    EXPECT_EQ(query("SELECT invoice_barcode, currency_code FROM invoices WHERE invoice_number = 'X'")[0],
              Json({{"invoice_barcode", "RET-X"}, {"currency_code", nullptr}}));
}
