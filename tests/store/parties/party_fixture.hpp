// Fixture of the party and pricing tests: a fresh store plus builders for parties, dated ledger lines and documents.
#pragma once
#include <string>

#include "store/parties/party_ledger.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {

class PartyTest : public StoreTest {
protected:
    int64_t customer(const std::string& name, const std::string& type = "retail", Json phone = nullptr) {
        return call("add_customer", Json::array({name, phone, nullptr, type})).get<int64_t>();
    }
    int64_t supplier(const std::string& name, Json phone = nullptr) {
        return call("add_supplier", Json::array({name, phone, nullptr})).get<int64_t>();
    }
    // Moves the store clock to a UTC moment, so that the next rows are stamped with it.
    void at(const std::string& utc) { test_clock->set(parse_utc(utc)); }

    // A customer ledger line written through the registry, as screens and documents write it.
    void customer_line(int64_t id, const std::string& type, double amount, const std::string& currency = "ILS",
                       double rate = 1.0, Json notes = nullptr) {
        call("add_customer_transaction", Json::array(),
             {{"customer_id", id}, {"transaction_type", type}, {"amount", amount}, {"currency_code", currency},
              {"exchange_rate", rate}, {"notes", notes}});
    }
    double customer_balance(int64_t id) {
        return scalar("SELECT balance FROM customers WHERE id = ?", Json::array({id})).get<double>();
    }
    double supplier_balance(int64_t id) {
        return scalar("SELECT balance FROM suppliers WHERE id = ?", Json::array({id})).get<double>();
    }
    int64_t count(const std::string& sql, const Json& params = Json::array()) {
        return scalar(sql, params).get<int64_t>();
    }

    // A sale invoice as the sales engine stores it (only the columns aging reads).
    int64_t invoice(int64_t customer_id, double total, double paid, const std::string& created_at,
                    const std::string& currency = "ILS", double rate = 1.0, const std::string& status = "completed",
                    int is_posted = 1) {
        conn().execute(
            "INSERT INTO invoices (invoice_number, customer_id, total, paid_amount, status, is_posted, currency_code, "
            "exchange_rate, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            Json::array({"INV-" + std::to_string(++m_documents), customer_id, total, paid, status, is_posted, currency,
                         rate, created_at}));
        return conn().last_insert_rowid();
    }
    int64_t purchase(int64_t supplier_id, double total, double paid, const std::string& created_at,
                     const std::string& status = "completed") {
        conn().execute(
            "INSERT INTO purchases (purchase_number, supplier_id, total, paid_amount, status, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            Json::array({"PUR-" + std::to_string(++m_documents), supplier_id, total, paid, status, created_at}));
        return conn().last_insert_rowid();
    }
    int64_t product(const std::string& name, double sell_price, Json extra = Json::object()) {
        Json kwargs = {{"name", name}, {"barcode", nullptr}, {"category_id", nullptr}, {"unit", "قطعة"},
                       {"cost_price", 1}, {"sell_price", sell_price}};
        for (const auto& [key, value] : extra.items()) kwargs[key] = value;
        return call("add_product", Json::array(), kwargs).get<int64_t>();
    }
    int64_t user(const std::string& username, const std::string& role) {
        conn().execute("INSERT INTO users (username, password_hash, full_name, role) VALUES (?, 'x', ?, ?)",
                       Json::array({username, username, role}));
        return conn().last_insert_rowid();
    }

private:
    int m_documents = 0;
};

}  // namespace orvessa::testing
