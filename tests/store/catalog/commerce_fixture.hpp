// Fixture of the catalog and stock tests: a fresh store plus small builders for branches, users and products.
#pragma once
#include <string>

#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {

class CommerceTest : public StoreTest {
protected:
    int64_t add_branch(const std::string& name) {
        conn().execute("INSERT INTO branches (name) VALUES (?)", Json::array({name}));
        return conn().last_insert_rowid();
    }
    int64_t add_user(const std::string& username, Json branch_id) {
        conn().execute("INSERT INTO users (username, password_hash, full_name, branch_id) VALUES (?, 'x', ?, ?)",
                       Json::array({username, "User " + username, branch_id}));
        return conn().last_insert_rowid();
    }
    // add_product through the registry, as the screens call it; `extra` adds or overrides named arguments.
    int64_t add_product(const std::string& name, Json barcode, Json extra = Json::object()) {
        Json kwargs = {{"name", name},          {"barcode", barcode}, {"category_id", nullptr},
                       {"unit", "قطعة"},        {"cost_price", 5},    {"sell_price", 10}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("add_product", Json::array(), kwargs).get<int64_t>();
    }
    double branch_qty(int64_t product_id, int64_t branch_id) {
        Json value = scalar("SELECT quantity FROM branch_stock WHERE product_id = ? AND branch_id = ?",
                            Json::array({product_id, branch_id}));
        return value.is_null() ? -999999 : value.get<double>();
    }
    double total_stock(int64_t product_id) {
        return scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({product_id})).get<double>();
    }
    int64_t count(const std::string& sql, const Json& params = Json::array()) {
        return scalar(sql, params).get<int64_t>();
    }
};

}  // namespace orvessa::testing
