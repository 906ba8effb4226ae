// The POS cache read: typed rows equal the operation's rows, the order and filters, branch stock, the door.
#include <nlohmann/json.hpp>

#include "store/catalog/pos_products.hpp"
#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

// Reads the catalog for the POS cache as typed rows and holds them against the JSON rows of the
// get_pos_products_light operation. The fixture creates the products, read_pos_products_light
// returns them without asking who is calling, and pos_products_light takes an Actor and refuses an
// anonymous one.
class PosProductsTest : public CommerceTest {};

TEST_F(PosProductsTest, TypedRowsMatchTheOperationAndKeepItsOrderAndFilters) {
    int64_t old_one = add_product("Apple", "0042", {{"wholesale_price", 8}, {"is_weighted", 1}, {"weight_code", "42"}});
    int64_t pinned = add_product("Pinned", "2", {{"is_pinned", 1}});
    add_product("Raw", "3", {{"is_raw_material", 1}});
    add_product("Hidden", "4", {{"is_hidden_in_pos", 1}});
    int64_t newest = add_product("Newest", "5", {{"has_open_price", 1}});
    // Only this product gets a stock row, so the other rows show what the read returns when the
    // branch has none.
    conn().execute("INSERT INTO branch_stock (product_id, branch_id, quantity) VALUES (?, 1, 7.5)", Json::array({old_one}));

    PosProductQuery query;
    query.branch_id = 1;
    std::vector<PosProduct> rows = read_pos_products_light(*db, query);
    ASSERT_EQ(rows.size(), 3u);
    // The pinned product comes first although it is older than Newest; the rest follow newest
    // first. The raw material and the hidden product are left out, hence three rows from five
    // products.
    EXPECT_EQ(rows[0].id, pinned);
    EXPECT_EQ(rows[1].id, newest);
    EXPECT_EQ(rows[2].id, old_one);
    EXPECT_TRUE(rows[1].has_open_price);
    EXPECT_TRUE(rows[2].is_weighted);
    EXPECT_DOUBLE_EQ(rows[2].wholesale_price, 8);
    EXPECT_DOUBLE_EQ(*rows[2].branch_stock_qty, 7.5);
    EXPECT_DOUBLE_EQ(*rows[0].branch_stock_qty, 0);  // no stock row counts as 0
    EXPECT_EQ(rows[2].barcode, "0042");

    // Each JSON row is turned into a PosProduct and back, so both sides of the comparison have the
    // same shape.
    Json json_rows = call("get_pos_products_light", Json::array(), {{"branch_id", 1}});
    ASSERT_EQ(json_rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(pos_product_to_json(pos_product_from_json(json_rows[i])), pos_product_to_json(rows[i]));

    // The search drops outer spaces, ignores case and matches part of a name.
    query.search_text = " appl ";
    EXPECT_EQ(read_pos_products_light(*db, query).size(), 1u);
    query.search_text = "";
    query.limit = 1;
    query.offset = 1;
    // Offset 1 skips the pinned row, so the single row returned is the newest product.
    EXPECT_EQ(read_pos_products_light(*db, query).at(0).id, newest);
}

TEST_F(PosProductsTest, TheScreensDoorChecksTheCaller) {
    add_product("Apple", "1");
    EXPECT_THROW(pos_products_light(*db, Actor::anonymous("WS"), {}), PermissionDenied);
    EXPECT_EQ(pos_products_light(*db, Actor::local_owner(), {}).size(), 1u);
}

}  // namespace
}  // namespace orvessa::testing
