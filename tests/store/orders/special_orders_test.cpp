// Special orders: saved whole and "confirmed"; allocation reserves only what the branch has free and moves
// the order to "partially_fulfilled" or "fulfilled".
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

class SpecialOrderTest : public CommerceTest {
protected:
    int64_t order(const Json& items) {
        return call("create_special_order", Json::array(), {{"branch_id", 1}, {"items", items}, {"created_by", 1}})
            .get<int64_t>();
    }
    static Json item(int64_t product, double quantity) { return {{"product_id", product}, {"quantity", quantity}}; }
    std::string status(int64_t id) {
        return scalar("SELECT status FROM special_orders WHERE id = ?", Json::array({id})).get<std::string>();
    }
    double reserved(int64_t id, int64_t product) {
        return scalar("SELECT reserved_quantity FROM special_order_items WHERE special_order_id = ? AND product_id = ?",
                      Json::array({id, product}))
            .get<double>();
    }
    void stock_in(int64_t product, double quantity) {
        call("update_stock", Json::array({product, quantity, "purchase", nullptr, nullptr, nullptr, 1, ""}));
    }
};

TEST_F(SpecialOrderTest, SavedConfirmedWithNumberLinesAndDeposit) {
    int64_t rice = add_product("أرز", "300");
    int64_t id = call("create_special_order", Json::array(),
                      {{"items", Json::array({{{"product_id", rice}, {"quantity", 4}, {"unit_price", 12.5}, {"notes", "كيس"}}})},
                       {"deposit_amount", 20}, {"expected_date", "2026-03-20"}, {"notes", "للعرس"}})
                     .get<int64_t>();
    Json saved = query("SELECT * FROM special_orders WHERE id = ?", Json::array({id}))[0];
    EXPECT_EQ(saved["status"], "confirmed");
    EXPECT_EQ(saved["order_no"], "SO-20260315-0001");  // the local day of the test clock
    EXPECT_EQ(saved["branch_id"], 1);
    EXPECT_DOUBLE_EQ(saved["deposit_amount"].get<double>(), 20);
    EXPECT_FALSE(saved["updated_at"].is_null());
    Json lines = query("SELECT quantity, unit_price, reserved_quantity, fulfilled_quantity, notes FROM special_order_items");
    EXPECT_EQ(lines, Json::parse(R"([{"quantity":4.0,"unit_price":12.5,"reserved_quantity":0.0,"fulfilled_quantity":0.0,"notes":"كيس"}])"));
    EXPECT_EQ(order(Json::array({item(rice, 1)})), id + 1);
    EXPECT_EQ(scalar("SELECT order_no FROM special_orders WHERE id = ?", Json::array({id + 1})), "SO-20260315-0002");

    struct Case {
        const char* code;
        Json items;
    };
    for (const Case& c : std::vector<Case>{{"special_order_items_required", Json::array()},
                                           {"invalid_quantity", Json::array({item(rice, 0)})},
                                           {"product_not_found", Json::array({item(9999, 1)})}}) {
        try {
            order(c.items);
            ADD_FAILURE() << "accepted: " << c.code;
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM special_orders"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM special_order_items"), 2);
}

// 10 ordered, 6 free: 6 reserved and "partially_fulfilled"; 4 more arrive: 4 reserved and "fulfilled";
// allocating again reserves nothing more.
TEST_F(SpecialOrderTest, AllocationReservesOnlyWhatIsAvailable) {
    int64_t flour = add_product("طحين", "301", {{"stock_qty", 8}});
    int64_t oil = add_product("زيت", "302", {{"stock_qty", 5}});
    // Another order already holds 2 of the flour, so only 6 are free.
    call("reserve_inventory", Json::array({flour, 1, 2, "manual"}));
    int64_t id = order(Json::array({item(flour, 10), item(oil, 3)}));

    EXPECT_TRUE(call("allocate_special_order_stock", Json::array({id, 1})).get<bool>());
    EXPECT_DOUBLE_EQ(reserved(id, flour), 6);
    EXPECT_DOUBLE_EQ(reserved(id, oil), 3);
    EXPECT_EQ(status(id), "partially_fulfilled");
    Json made = query("SELECT product_id, quantity, source_type, source_id, notes FROM inventory_reservations "
                      "WHERE source_type = 'special_order' ORDER BY id");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]["source_id"], id);
    EXPECT_EQ(made[0]["notes"], "SO reserve: " + scalar("SELECT order_no FROM special_orders WHERE id = ?", Json::array({id})).get<std::string>());
    EXPECT_DOUBLE_EQ(call("get_inventory_state_summary", Json::array({flour, 1}))["available"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(total_stock(flour), 8);  // set aside, not taken

    stock_in(flour, 4);
    call("allocate_special_order_stock", Json::array({id, 1}));
    EXPECT_DOUBLE_EQ(reserved(id, flour), 10);
    EXPECT_EQ(status(id), "fulfilled");

    stock_in(flour, 5);
    call("allocate_special_order_stock", Json::array({id, 1}));
    EXPECT_DOUBLE_EQ(reserved(id, flour), 10);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_reservations WHERE source_type = 'special_order'"), 3);
}

TEST_F(SpecialOrderTest, AllocationWithNothingFreeLeavesTheOrderConfirmed) {
    int64_t salt = add_product("ملح", "303");
    int64_t id = order(Json::array({item(salt, 2)}));
    EXPECT_TRUE(call("allocate_special_order_stock", Json::array({id, 1})).get<bool>());
    EXPECT_EQ(status(id), "confirmed");
    EXPECT_DOUBLE_EQ(reserved(id, salt), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_reservations"), 0);
    try {
        call("allocate_special_order_stock", Json::array({id + 100, 1}));
        ADD_FAILURE() << "allocated an unknown order";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "Special order not found");
    }
}

}  // namespace
}  // namespace orvessa::testing
