// The product form's save: the product and its parts together or not at all, each right checked at the door.
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

// Drives create_product_form and update_product_form through the operation registry, then reads
// the tables and the lookup operations to see what was stored. One helper builds a complete form
// whose part barcodes derive from the product's own, so a test can predict each code or overwrite
// one to cause a clash. The tests cover a full save, refusals that must leave no rows, an edit
// that replaces parts, the rights of a cashier, and archiving with its audit record.
class ProductFormTest : public CommerceTest {
protected:
    // Part barcodes are the product barcode plus one digit: "4000" gives units 40001 and 40002 and
    // variant 40003. The Carton has no sell_price, and one serial has outer spaces, so the save or
    // the lookup has to deal with both.
    Json form(const std::string& name, const std::string& barcode) {
        return {{"fields", {{"name", name}, {"barcode", barcode}, {"sell_price", 10}, {"cost_price", 6}, {"wholesale_price", 9},
                            {"distributor_price", 8}, {"stock_qty", 24}, {"unit", "piece"}}},
                {"parts",
                 {{"units", Json::array({{{"unit_name", "Box"}, {"barcode", barcode + "1"}, {"quantity_per_unit", 6}, {"sell_price", 55}},
                                         {{"unit_name", "Carton"}, {"barcode", barcode + "2"}, {"quantity_per_unit", 24}}})},
                  {"variants", Json::array({{{"variant_name", "Red"}, {"barcode", barcode + "3"}, {"sell_price", 11}}})},
                  {"modifiers", Json::array({{{"name", "Gift wrap"}, {"price_adjustment", 2}}})},
                  {"serials", Json::array({"S-1", " S-2 "})},
                  {"batches", Json::array({{{"batch_number", "B1"}, {"expiry_date", "2026-04-01"}, {"quantity", 10}}})}}}};
    }
    // A table name cannot be bound as a SQL parameter, so it is joined into the text; pass fixed
    // names only. The product id is bound.
    int64_t rows_of(const std::string& table, int64_t product_id) {
        return count("SELECT COUNT(*) FROM " + table + " WHERE product_id = ?", Json::array({product_id}));
    }
};

TEST_F(ProductFormTest, ASavedFormIsFoundByEveryBarcodeWithItsPartsAndOpeningStock) {
    int64_t id = call("create_product_form", Json::array(), form("Soap", "4000")).get<int64_t>();
    // The form names no branch, and its stock_qty of 24 lands in branch 1.
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 24);
    for (const char* code : {"4000", "40001", "40002", "40003"})
        EXPECT_EQ(call("get_product_by_barcode", Json::array({code}))["id"], id) << code;
    // The Box carries its own price, so a scan of its barcode returns 55 and not the product's 10.
    EXPECT_DOUBLE_EQ(call("get_product_by_barcode", Json::array({"40001"}))["sell_price"].get<double>(), 55);
    // A unit without a price is priced from its pieces: 24 pieces at the product's 10 make 240.
    EXPECT_DOUBLE_EQ(call("get_product_by_barcode", Json::array({"40002"}))["sell_price"].get<double>(), 240);
    EXPECT_EQ(rows_of("product_modifiers", id), 1);
    EXPECT_EQ(rows_of("product_serials", id), 2);
    // The form sent " S-2 ", and it is found without the spaces.
    EXPECT_EQ(call("get_product_by_serial", Json::array({"S-2"}))["id"], id);
    EXPECT_EQ(rows_of("product_batches", id), 1);
}

TEST_F(ProductFormTest, AClashOnAnyCodeLeavesNothingBehind) {
    add_product("Existing", "5000");
    // The inner add_product runs first and supplies the owner's id, so 7001 belongs to a unit of
    // another product before any form is tried.
    call("add_product_unit", Json::array({add_product("Other", "6000"), "Pack", "7001", 2}));
    // Each entry pairs a JSON pointer into the form with the code to put there. With barcode
    // "8000" the form's first unit already holds 80001, which is what the third case repeats on
    // the variant.
    const std::vector<std::pair<std::string, std::string>> clashes = {
        {"/fields/barcode", "5000"},                   // another product's barcode
        {"/parts/units/1/barcode", "7001"},            // another product's unit
        {"/parts/variants/0/barcode", "80001"},        // the form's own unit, twice
    };
    for (const auto& [path, code] : clashes) {
        // A fresh form each round keeps the previous round's clash out of this one, so a refusal
        // can only come from the path under test.
        Json bad = form("New", "8000");
        bad[Json::json_pointer(path)] = code;
        try {
            call("create_product_form", Json::array(), bad);
            // ADD_FAILURE records the miss and lets the loop go on, so one accepted clash does not
            // hide the others.
            ADD_FAILURE() << path << " was accepted";
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), "barcode_taken") << path;
        }
    }
    // A refusal inside the writes (a unit of no pieces) rolls the product back too.
    Json bad = form("New", "8000");
    bad["parts"]["units"][0]["quantity_per_unit"] = 0;
    EXPECT_THROW(call("create_product_form", Json::array(), bad), UserError);
    // Checked once after all four refused saves, so a product row left behind by any of them makes
    // the count non-zero.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'New'"), 0);
    // The pattern covers the form's own unit codes, 80001 and 80002, and not the 7001 that rightly
    // belongs to the other product.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_units WHERE barcode LIKE '8000%'"), 0);
}

TEST_F(ProductFormTest, EditingReplacesUnitsKeepsVariantIdsAndDeactivatesDroppedOnes) {
    int64_t id = call("create_product_form", Json::array(), form("Soap", "4000")).get<int64_t>();
    int64_t red = call("get_product_variants", Json::array({id}))[0]["id"].get<int64_t>();
    // The edit sends only what changes. A variant with an id updates that row, and one without an
    // id becomes a new row; the units list stands for the whole new set.
    Json edit = {{"product_id", id},
                 {"fields", {{"name", "Soap bar"}, {"sell_price", 12}}},
                 {"parts",
                  {{"units", Json::array({{{"unit_name", "Pack"}, {"barcode", "40009"}, {"quantity_per_unit", 3}}})},
                   {"variants", Json::array({{{"id", red}, {"variant_name", "Red"}, {"barcode", "40003"}, {"sell_price", 13}},
                                             {{"variant_name", "Blue"}, {"barcode", "40004"}}})}}}};
    call("update_product_form", Json::array(), edit);
    EXPECT_EQ(call("get_product_by_id", Json::array({id}))["name"], "Soap bar");
    // 40001 belonged to the replaced Box. A lookup that finds nothing returns null rather than an
    // error.
    EXPECT_TRUE(call("get_product_by_barcode", Json::array({"40001"})).is_null());
    EXPECT_EQ(call("get_product_by_barcode", Json::array({"40009"}))["id"], id);
    Json variants = call("get_product_variants", Json::array({id}));
    ASSERT_EQ(variants.size(), 2u);
    // Red keeps the id it got at creation, so whatever refers to that variant by id still points
    // to it after the edit.
    EXPECT_EQ(variants[0]["id"], red);
    EXPECT_DOUBLE_EQ(variants[0]["sell_price"].get<double>(), 13);
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 24);  // no stock field: stock moves through adjustments only

    // An empty list means no variants are wanted.
    edit["parts"]["variants"] = Json::array();
    call("update_product_form", Json::array(), edit);
    EXPECT_TRUE(call("get_product_variants", Json::array({id})).empty());
    // Both Red and Blue are still in the table although the read above returns none: dropped
    // variants are kept as rows and hidden from the list.
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_variants WHERE product_id = ?", Json::array({id})), 2);
}

TEST_F(ProductFormTest, ACashierMayNotAddEditOrDeleteAndNothingChanges) {
    int64_t id = add_product("Kept", "9000");
    int64_t cashier = call("add_user", Json::array({"cash1", "pw-cash-1", "Cashier One", "cashier", 1})).get<int64_t>();
    // The calls below run as this user; plain call is used for the set-up and for the checks
    // afterwards.
    Actor as_cashier = Actor::user(cashier, "cash1");
    EXPECT_THROW(call_as(as_cashier, "create_product_form", Json::array(), form("Sneaky", "9100")), PermissionDenied);
    EXPECT_THROW(call_as(as_cashier, "update_product_form", Json::array(),
                         {{"product_id", id}, {"fields", {{"name", "Renamed"}}}}),
                 PermissionDenied);
    EXPECT_THROW(call_as(as_cashier, "deactivate_product", Json::array({id})), PermissionDenied);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE name = 'Sneaky'"), 0);
    // The refusals alone would not show that nothing was written first, so the stored name is read
    // back too.
    EXPECT_EQ(call("get_product_by_id", Json::array({id}))["name"], "Kept");
    // Reading the catalog is the cashier's right.
    EXPECT_EQ(call_as(as_cashier, "get_products_page", Json::array(), {{"search_text", "Kept"}})["rows"].size(), 1u);
}

TEST_F(ProductFormTest, DeactivatingKeepsTheRowAndWritesOneAuditRecord) {
    int64_t id = add_product("Gone", "9200");
    int64_t admin = scalar("SELECT id FROM users WHERE username = 'admin'").get<int64_t>();
    EXPECT_TRUE(call_as(Actor::user(admin, "admin"), "deactivate_product", Json::array({id})).get<bool>());
    // The second call finds the product already archived and returns false. It must not write
    // another audit record, which the count of 1 below depends on.
    EXPECT_FALSE(call("deactivate_product", Json::array({id})).get<bool>());
    // Reading the flag also proves that the row itself still exists.
    EXPECT_EQ(scalar("SELECT is_active FROM products WHERE id = ?", Json::array({id})), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'DELETE' AND table_name = 'products' AND record_id = ?",
                    Json::array({id})),
              1);
}

}  // namespace
}  // namespace orvessa::testing
