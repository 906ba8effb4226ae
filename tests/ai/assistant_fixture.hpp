// Fixture of the assistant's tests: a fresh store, the assistant on it, users of each role and a product.
#pragma once
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ai/assistant_service.hpp"
#include "tests/support/store_fixture.hpp"

namespace orvessa::testing {

class AssistantTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        service = std::make_unique<ai::AssistantService>(*db);
    }

    // A user as the login gives it: the store's actor and the role from the store's row.
    ai::AssistantUser add_user(const std::string& username, const std::string& role) {
        int64_t id = call("add_user", {username, "pw-" + username, "User " + username, role, 1}).get<int64_t>();
        return {Actor::user(id, username), role};
    }
    int64_t add_product(const std::string& name, const std::string& barcode, double stock = 0) {
        return call("add_product", Json::array(),
                    {{"name", name}, {"barcode", barcode}, {"category_id", nullptr}, {"unit", "قطعة"},
                     {"cost_price", 5}, {"sell_price", 10}, {"stock_qty", stock}})
            .get<int64_t>();
    }
    double stock_of(int64_t product_id) {
        return scalar("SELECT stock_qty FROM products WHERE id = ?", Json::array({product_id})).get<double>();
    }
    Json stock_request(const std::string& reference, double change) {
        return {{"action", "update_stock"}, {"args", {{"product_name_or_barcode", reference}, {"quantity_change", change}}}};
    }

    const ai::AssistantUser owner = ai::AssistantUser::local_owner();
    const ai::Approval approved{true, std::nullopt};
    std::unique_ptr<ai::AssistantService> service;
};

}  // namespace orvessa::testing
