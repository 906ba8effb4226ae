// The schema on a new file, a second start, foreign keys, unique keys and the component rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "store/core/errors.hpp"
#include "store/schema/table_groups.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using namespace orvessa::schema;
using orvessa::testing::StoreTest;

namespace {

// The whole file as text: every schema object and every row, in a stable order.
std::string dump(Connection& c) {
    std::string text;
    for (const Json& object : c.query("SELECT type, name, sql FROM sqlite_master ORDER BY type, name", nullptr)) {
        text += object.dump() + "\n";
        if (object["type"] != "table" || object["name"] == "sqlite_sequence") continue;
        std::string name = object["name"];
        // Rows sorted as text: some tables have no rowid to order by.
        std::vector<std::string> rows;
        for (const Json& row : c.query("SELECT * FROM " + name, nullptr)) rows.push_back(row.dump());
        std::sort(rows.begin(), rows.end());
        for (const std::string& row : rows) text += row + "\n";
    }
    return text;
}

// These tests are about initialize itself, so each runs it on its new file instead of copying the template.
class FreshStoreTest : public StoreTest {
protected:
    bool copy_template() const override { return false; }
};

// What PRAGMA table_info reports for a declared default.
Json declared_default(const ColumnDef& column) {
    if (!column.default_sql) return nullptr;
    return column.default_sql;
}

}  // namespace

TEST_F(FreshStoreTest, ANewFileHasEveryDeclaredTableColumnAndIndexExactly) {
    size_t tables = 0;
    for (const auto* group : all_table_groups()) {
        for (const TableDef& table : *group) {
            ++tables;
            Json info = query(std::string("PRAGMA table_info(") + table.name + ")");
            ASSERT_EQ(info.size(), table.columns.size()) << table.name;
            for (size_t i = 0; i < info.size(); ++i) {
                const ColumnDef& column = table.columns[i];
                SCOPED_TRACE(std::string(table.name) + "." + column.name);
                EXPECT_EQ(info[i]["name"], column.name);
                EXPECT_EQ(info[i]["type"], column.type);
                EXPECT_EQ(info[i]["notnull"], (column.flags & kNotNull) ? 1 : 0);
                EXPECT_EQ(info[i]["dflt_value"], declared_default(column));
            }
            for (const IndexDef& index : table.indexes)
                EXPECT_EQ(scalar("SELECT tbl_name FROM sqlite_master WHERE type='index' AND name=?", Json::array({index.name})),
                          table.name)
                    << index.name;
        }
    }
    EXPECT_EQ(tables, 104u);
    std::vector<std::string> triggers = {"trg_product_components_raw_insert", "trg_product_components_raw_update",
                                         "trg_product_size_components_raw_insert", "trg_product_size_components_raw_update"};
    for (const TriggerDef& trigger : ledger_watch_triggers()) triggers.push_back(trigger.name);
    for (const std::string& trigger : triggers)
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND name=?", Json::array({trigger})), 1)
            << trigger;
    EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
}

TEST_F(FreshStoreTest, EveryColumnTakesItsStatedDefaultWhenARowOmitsIt) {
    // Foreign keys are set aside here: the rule under test is the defaults, one row per table.
    conn().exec("PRAGMA foreign_keys=OFF");
    // Product 1 is a raw material, so recipe rows naming it pass the component rule.
    conn().execute("INSERT INTO products (id, name, sell_price, is_raw_material) VALUES (1, 'raw', 1, 1)", nullptr);
    static const std::regex utc_now("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}");
    for (const auto* group : all_table_groups()) {
        for (const TableDef& table : *group) {
            std::string columns, values;
            Json params = Json::array();
            for (const ColumnDef& column : table.columns) {
                if (!(column.flags & kNotNull) || column.default_sql) continue;
                columns += (columns.empty() ? "" : ", ") + std::string(column.name);
                values += values.empty() ? "?" : ", ?";
                params.push_back(std::string(column.type) == "TEXT" ? Json("v") : Json(1));
            }
            std::string sql = std::string("INSERT INTO ") + table.name +
                              (columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + values + ")");
            conn().execute(sql, params);
            if (table.without_rowid) continue;  // key-only tables: no defaults to check and no rowid to find the row
            Json row = *conn().query_one(std::string("SELECT * FROM ") + table.name + " WHERE rowid = last_insert_rowid()",
                                         nullptr);
            for (const ColumnDef& column : table.columns) {
                if (!column.default_sql) continue;
                SCOPED_TRACE(std::string(table.name) + "." + column.name);
                const Json& value = row[column.name];
                std::string declared = column.default_sql;
                if (declared == "CURRENT_TIMESTAMP") {
                    EXPECT_TRUE(std::regex_match(value.get<std::string>(), utc_now));
                } else if (declared.front() == '\'') {
                    EXPECT_EQ(value, declared.substr(1, declared.size() - 2));
                } else {
                    EXPECT_DOUBLE_EQ(value.get<double>(), std::stod(declared));
                }
            }
        }
    }
}

TEST_F(FreshStoreTest, ASecondInitializeChangesNothing) {
    std::string before = dump(conn());
    db->initialize();
    db->close_connection();
    Database again(db->db_path());
    again.initialize();
    EXPECT_EQ(dump(again.get_connection()), before);
}

TEST_F(FreshStoreTest, FirstStartSeedsOnceAndKeepsTheUsersChanges) {
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM branches"), 1);
    EXPECT_EQ(query("SELECT id, name, address, phone FROM branches")[0],
              Json({{"id", 1}, {"name", "الفرع الرئيسي"}, {"address", "العنوان الافتراضي"}, {"phone", "0000000000"}}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM currencies"), 31);
    EXPECT_EQ(scalar("SELECT code FROM currencies WHERE is_base = 1"), "ILS");
    // The fixed clock is 2026-03-15 local: the year of the first fiscal year.
    EXPECT_EQ(query("SELECT name, start_date, end_date, status FROM fiscal_years"),
              Json::parse(R"([{"name":"السنة المالية 2026","start_date":"2026-01-01","end_date":"2026-12-31","status":"open"}])"));
    EXPECT_EQ(query("SELECT name, color FROM categories ORDER BY id"),
              Json::parse(R"([{"name":"مشروبات","color":"#2196F3"},{"name":"وجبات","color":"#4CAF50"},)"
                          R"({"name":"حلويات","color":"#E91E63"},{"name":"مستلزمات","color":"#FF9800"}])"));

    conn().execute("DELETE FROM currencies WHERE code = 'EUR'", nullptr);
    conn().execute("UPDATE currencies SET exchange_rate = 3.6 WHERE code = 'USD'", nullptr);
    conn().execute("UPDATE categories SET name = 'قهوة' WHERE id = 1", nullptr);
    db->initialize();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM currencies WHERE code = 'EUR'"), 1);  // a deleted code comes back
    EXPECT_EQ(scalar("SELECT exchange_rate FROM currencies WHERE code = 'USD'"), 3.6);  // a changed rate stays
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM categories"), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM branches"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM fiscal_years"), 1);
}

TEST_F(StoreTest, ForeignKeysAreEnforced) {
    conn().execute("INSERT INTO customers (name) VALUES ('زبون')", nullptr);
    int64_t customer = conn().last_insert_rowid();
    conn().execute("INSERT INTO invoices (invoice_number, customer_id, branch_id) VALUES ('INV-1', ?, 1)",
                   Json::array({customer}));
    EXPECT_THROW(conn().execute("DELETE FROM customers WHERE id = ?", Json::array({customer})), DatabaseError);
    EXPECT_EQ(conn().execute("UPDATE customers SET is_active = 0 WHERE id = ?", Json::array({customer})), 1);
    EXPECT_THROW(conn().execute("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total) "
                                "VALUES (9999, 9999, 1, 1, 1)",
                                nullptr),
                 DatabaseError);
    EXPECT_THROW(conn().execute("DELETE FROM branches WHERE id = 1", nullptr), DatabaseError);
}

TEST_F(StoreTest, UniqueKeysHoldAndAllowAnyNumberOfNulls) {
    conn().execute("INSERT INTO products (name, sell_price, barcode) VALUES ('a', 1, '111')", nullptr);
    EXPECT_THROW(conn().execute("INSERT INTO products (name, sell_price, barcode) VALUES ('b', 1, '111')", nullptr),
                 DatabaseError);
    conn().execute("INSERT INTO products (name, sell_price) VALUES ('c', 1), ('d', 1)", nullptr);
    int64_t product = conn().last_insert_rowid();

    for (const char* sql : {
             "INSERT INTO branch_stock (branch_id, product_id, quantity) VALUES (1, ?1, 1)",
             "INSERT INTO role_permissions (role, permission, is_allowed) VALUES ('cashier', 'no_such_permission', 1)",
             "INSERT INTO client_language_pack_state (machine_id, lang_code, pack_version, content_hash) "
             "VALUES ('WS-1', 'ar', '1', 'h')",
         }) {
        Json params = std::string(sql).find("?1") != std::string::npos ? Json::array({product}) : Json::array();
        conn().execute(sql, params);
        EXPECT_THROW(conn().execute(sql, params), DatabaseError) << sql;
    }
}

TEST_F(StoreTest, ComponentsMustBeRawMaterials) {
    conn().execute("INSERT INTO products (name, sell_price, is_composite) VALUES ('طبق', 10, 1)", nullptr);
    int64_t dish = conn().last_insert_rowid();
    conn().execute("INSERT INTO products (name, sell_price, is_raw_material) VALUES ('طحين', 1, 1)", nullptr);
    int64_t flour = conn().last_insert_rowid();
    conn().execute("INSERT INTO products (name, sell_price) VALUES ('علبة', 2)", nullptr);
    int64_t box = conn().last_insert_rowid();

    for (const char* table : {"product_components", "product_size_components"}) {
        SCOPED_TRACE(table);
        std::string insert =
            std::string("INSERT INTO ") + table + " (product_id, component_product_id, quantity) VALUES (?, ?, 1)";
        try {
            conn().execute(insert, Json::array({dish, box}));
            FAIL() << "a component that is not a raw material was accepted";
        } catch (const DatabaseError& error) {
            EXPECT_STREQ(error.what(), "يجب أن يكون المكون مادة خام");
        }
        conn().execute(insert, Json::array({dish, flour}));
        EXPECT_THROW(conn().execute(std::string("UPDATE ") + table + " SET component_product_id = ?", Json::array({box})),
                     DatabaseError);
    }
}
