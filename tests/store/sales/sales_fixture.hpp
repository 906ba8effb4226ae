// Fixture of the sales tests: products, customers, a one-call sale and readers of what a sale wrote.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {

// The sale invariants: an intact file; every posted invoice whole with exactly one balanced entry;
// nothing written for an invoice that does not exist; stock equal to its baseline plus movements;
// customer balances equal to their ledgers (sales and payments). `stock_baseline` maps product id to stock minus movements.
void expect_sales_invariants(Database& db, const std::map<int64_t, double>& stock_baseline);
std::map<int64_t, double> stock_baseline(Database& db);

class SalesTest : public CommerceTest {
protected:
    int64_t add_customer(const std::string& name) {
        return call("add_customer", Json::array({name})).get<int64_t>();
    }
    static Json line(int64_t product_id, double quantity, double price) {
        return {{"product_id", product_id}, {"quantity", quantity}, {"unit_price", price}};
    }
    // create_invoice with a cash sale of `total` by user 1 in branch 1; `extra` overrides any argument.
    Json sale(const Json& items, double total, Json extra = Json::object()) {
        Json kwargs = {{"branch_id", 1},       {"user_id", 1},         {"customer_id", nullptr}, {"items", items},
                       {"subtotal", total},    {"discount_type", nullptr}, {"discount_value", 0},
                       {"tax_rate", 0},        {"tax_amount", 0},      {"total", total},
                       {"paid_amount", total}, {"payment_method", "cash"}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("create_invoice", Json::array(), kwargs);
    }
    // The code of the UserError `attempt` throws, "" when it succeeds; refusal() adds ": " and the message.
    static std::string refusal_code(const std::function<void()>& attempt) {
        try {
            attempt();
            return "";
        } catch (const UserError& error) {
            return error.code();
        }
    }
    static std::string refusal(const std::function<void()>& attempt) {
        try {
            attempt();
            return "";
        } catch (const UserError& error) {
            return error.code() + ": " + error.what();
        }
    }
    Json invoice(int64_t id) { return query("SELECT * FROM invoices WHERE id = ?", Json::array({id}))[0]; }
    double customer_balance(int64_t id) {
        return scalar("SELECT balance FROM customers WHERE id = ?", Json::array({id})).get<double>();
    }
    // Lines as (account code, debit, credit), in posting order, of the entries of a document whose description
    // starts with `description` (the sale's own entry by default).
    std::vector<std::tuple<std::string, double, double>> entry_lines(
        const std::string& reference_type, int64_t id, const std::string& description = "قيد أوتوماتيكي");
    std::string entry_date(const std::string& reference_type, int64_t id) {
        return scalar("SELECT entry_date FROM journal_entries WHERE reference_type = ? AND reference_id = ?",
                      Json::array({reference_type, id}))
            .get<std::string>();
    }
};

// Sales tests around one stocked product (50 on hand, cost 5) that check the sale invariants at their end.
class StockedSalesTest : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        tea = add_product("شاي", "100", {{"stock_qty", 50}, {"cost_price", 5}});
    }
    void TearDown() override {
        expect_sales_invariants(*db, {});
        SalesTest::TearDown();
    }
    int64_t tea = 0;
};

}  // namespace orvessa::testing
