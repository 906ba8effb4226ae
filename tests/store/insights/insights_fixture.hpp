// Fixture of the insight tests: invoices, returns, drawer and cash movements written straight into a fresh store
// on the test clock (today is 2026-03-15 locally; "2026-03-14 22:00:00" UTC is today at 01:00).
#pragma once
#include <string>

#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {

class InsightsTest : public CommerceTest {
protected:
    static constexpr const char* kToday = "2026-03-14 22:00:00";

    // A row of `table` from column values; returns its id.
    int64_t insert(const std::string& table, const Json& columns) {
        std::string names, marks;
        Json values = Json::array();
        for (const auto& [key, value] : columns.items()) {
            names += (names.empty() ? "" : ", ") + key;
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(value);
        }
        conn().execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
        return conn().last_insert_rowid();
    }
    // A posted, completed sale made today; `columns` adds or overrides invoice columns.
    int64_t invoice(Json columns = Json::object()) {
        Json row = {{"invoice_number", "INV-" + std::to_string(++m_numbers)}, {"invoice_type", "sale"},
                    {"status", "completed"}, {"is_posted", 1}, {"subtotal", 100}, {"total", 100},
                    {"exchange_rate", 1}, {"created_at", kToday}};
        for (const auto& [key, value] : columns.items()) row[key] = value;
        return insert("invoices", row);
    }
    void line(int64_t invoice_id, int64_t product_id, double quantity, double cost, double total) {
        insert("invoice_items", {{"invoice_id", invoice_id}, {"product_id", product_id}, {"quantity", quantity},
                                 {"unit_price", total / quantity}, {"cost_price", cost}, {"total", total}});
    }
    void give_back(Json user_id, const std::string& created_at = kToday) {
        insert("returns", {{"return_number", "RET-" + std::to_string(++m_numbers)}, {"user_id", user_id}, {"total", 10},
                           {"exchange_rate", 1}, {"created_at", created_at}});
    }
    void drawer(Json user_id, const std::string& type, double amount, Json reference_id = nullptr) {
        insert("drawer_transactions", {{"user_id", user_id}, {"type", type}, {"amount", amount},
                                       {"reference_id", reference_id}, {"created_at", kToday}});
    }
    void cash(const std::string& type, double amount, const std::string& created_at) {
        insert("cash_transactions", {{"transaction_type", type}, {"amount", amount}, {"created_at", created_at}});
    }

private:
    int m_numbers = 0;
};

}  // namespace orvessa::testing
