// add_product, update_product and the named-field allow-list.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog.hpp"
#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

// Tests the writing side of the catalog: add_product, update_product, the unit operations and the
// bulk archive. Most calls go through the registry, and one test also calls the typed
// update_product directly to show that its own field check works. The rules on product kinds run
// as a parameterised suite, where each case is tried once as an add and once as an update. The
// others follow barcodes, names, branch stock and audit records into the database.
class ProductWriteTest : public CommerceTest {};

// One forbidden combination of fields, with the exact message the user must see. The label only
// serves the failure output.
struct KindCase {
    const char* label;
    Json fields;
    const char* message;
};

// Joins the store fixture with GoogleTest's parameter interface, so each case starts with the same
// set-up as the plain tests.
class ProductKindRuleTest : public CommerceTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ProductKindRuleTest, AddIsRefusedWithItsMessageAndWritesNothing) {
    const KindCase& c = GetParam();
    try {
        add_product("صنف", "111", c.fields);
        FAIL() << "accepted " << c.label;
    } catch (const UserError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
    // The test adds no other product, so any row here would come from the refused add.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 0);
}

// The stored product is an ordinary one, and only the case's fields are sent. The rule therefore
// has to be applied to the outcome of the update, not only when a product is created.
TEST_P(ProductKindRuleTest, UpdateAppliesTheSameRuleOverStoredValues) {
    int64_t id = add_product("صنف", "111");
    try {
        call("update_product", Json::array({id}), GetParam().fields);
        FAIL() << "accepted " << GetParam().label;
    } catch (const UserError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// The generated names use the case's index because the labels contain spaces, which GoogleTest
// does not allow in test names. A weight code of two spaces counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProductKindRuleTest,
    ::testing::Values(
        KindCase{"serial and weighted",
                 {{"has_serials", 1}, {"is_weighted", 1}, {"weight_code", "42"}},
                 "لا يمكن اختيار أكثر من نوع أساسي للصنف (مركب/وزني/خدمي/تسلسلي)"},
        KindCase{"composite and service", {{"is_composite", 1}, {"is_service", 1}},
                 "لا يمكن اختيار أكثر من نوع أساسي للصنف (مركب/وزني/خدمي/تسلسلي)"},
        KindCase{"weighted without PLU", {{"is_weighted", 1}, {"weight_code", "  "}}, "المنتج الوزني يحتاج كود ميزان (PLU)"},
        KindCase{"carton of zero pieces", {{"is_composite", 1}, {"pieces_per_unit", 0}},
                 "عدد القطع في الكرتونة يجب أن يكون أكبر من صفر"},
        KindCase{"raw material carton", {{"is_composite", 1}, {"is_raw_material", 1}},
                 "لا يمكن أن يكون الصنف مادة خام ومركباً في نفس الوقت"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ProductWriteTest, TakenBarcodeAndDuplicateNameAreRefused) {
    int64_t first = add_product("شاي", "6221000000017");
    call("add_product_unit", Json::array({first, "كرتونة", "6221000000024", 12}));
    // The inner handler checks the message and throws again, so EXPECT_THROW still sees the
    // UserError. Without the rethrow the outer check would fail.
    EXPECT_THROW(
        try { add_product("قهوة", "6221000000017"); } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "الباركود '6221000000017' مسجل مسبقاً لمنتج آخر");
            throw;
        },
        UserError);
    EXPECT_THROW(add_product("قهوة", "6221000000024"), UserError);  // a unit's barcode is taken too
    // Outer spaces do not make a name different: "  شاي " clashes with "شاي", and the message
    // quotes the trimmed form.
    EXPECT_THROW(
        try { add_product("  شاي ", "999"); } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "يوجد منتج بنفس الاسم 'شاي' بالفعل");
            throw;
        },
        UserError);
    // The flag lifts only the name check; the result is a second product with its own id.
    int64_t twin = add_product("شاي", "999", {{"allow_duplicate_names", true}});
    EXPECT_NE(twin, first);
}

TEST_F(ProductWriteTest, OpeningStockGoesToTheUsersBranchAndZeroWritesNoRow) {
    // This first added branch is expected to get id 2, which the explicit branch_id below relies
    // on.
    add_branch("فرع 2");
    int64_t branch3 = add_branch("فرع 3");
    int64_t user = add_user("clerk", branch3);
    int64_t none = add_product("بدون مخزون", nullptr, {{"user_id", user}});
    // No opening stock means no branch_stock row at all, rather than a row holding 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM branch_stock WHERE product_id = ?", Json::array({none})), 0);
    int64_t id = add_product("بمخزون", "555", {{"stock_qty", 5}, {"user_id", user}});
    // No branch is named, so the stock goes to the branch of the user who adds the product.
    EXPECT_DOUBLE_EQ(branch_qty(id, branch3), 5);
    EXPECT_DOUBLE_EQ(total_stock(id), 5);
    // A branch given in the call wins over the user's own: all 7 go to branch 2.
    int64_t explicit_branch = add_product("فرع صريح", "556", {{"stock_qty", 7}, {"user_id", user}, {"branch_id", 2}});
    EXPECT_DOUBLE_EQ(branch_qty(explicit_branch, 2), 7);
    // Three products were added, and the one without stock is audited like the others.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'CREATE' AND table_name = 'products'"), 3);
}

TEST_F(ProductWriteTest, ServiceHasNoStock) {
    // The 9 given as opening stock is dropped because the product is a service; the add itself
    // still succeeds.
    int64_t id = add_product("خدمة", nullptr, {{"is_service", 1}, {"stock_qty", 9}, {"min_stock_qty", 2}});
    EXPECT_DOUBLE_EQ(total_stock(id), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM branch_stock WHERE product_id = ?", Json::array({id})), 0);
}

TEST_F(ProductWriteTest, ProductsWithoutBarcodeDoNotCollide) {
    add_product("أ", nullptr);
    add_product("ب", "");
    // Both a null and an empty barcode are stored as NULL, so products without a code do not clash
    // over an empty string.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE barcode IS NULL"), 2);
}

TEST_F(ProductWriteTest, ArchivedBarcodeRevivesTheOldProduct) {
    int64_t id = add_product("قديم", "777", {{"stock_qty", 10}});
    int64_t flour = add_product("دقيق", "1001", {{"is_raw_material", 1}});
    call("add_product_unit", Json::array({id, "علبة", "778", 6}));
    call("add_product_variant", Json::array({id, "أحمر", "779"}));
    int64_t modifier = call("add_product_modifier", Json::array({id, "إضافة", 2})).get<int64_t>();
    conn().execute("INSERT INTO modifier_components (modifier_id, component_product_id, quantity) VALUES (?, ?, 1)",
                   Json::array({modifier, flour}));
    call("add_product_component", Json::array({id, flour, 2}));
    // Two products are archived here, the old one and the flour.
    EXPECT_EQ(call("deactivate_all_products").get<int64_t>(), 2);
    // The flour is made active again, so only the product that holds barcode 777 is archived when
    // the code is reused.
    conn().execute("UPDATE products SET is_active = 1 WHERE id = ?", Json::array({flour}));

    int64_t user = add_user("manager", 1);
    int64_t revived = add_product("جديد", "777", {{"stock_qty", 4}, {"sell_price", 12}, {"user_id", user}});
    // The add returns the archived product's id instead of making a new row, so records that refer
    // to that id stay attached to it.
    EXPECT_EQ(revived, id);
    Json row = call("get_product_by_id", Json::array({id}));
    EXPECT_EQ(row["name"], "جديد");
    EXPECT_EQ(row["is_active"], 1);
    EXPECT_DOUBLE_EQ(row["sell_price"].get<double>(), 12);
    // The opening stock of the new add replaces the old: the total is 4, not 10 + 4 = 14.
    EXPECT_DOUBLE_EQ(total_stock(id), 4);
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 4);
    // Units, variants, components and modifiers of the earlier life are removed, so the revived
    // product starts without them.
    for (const char* table : {"product_units", "product_variants", "product_components", "product_modifiers"})
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE product_id = ?", Json::array({id})), 0)
            << table;
    // These rows hang on a modifier and not directly on the product, so they are counted over the
    // whole table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM modifier_components"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'RESTORE'"), 1);
}

TEST_F(ProductWriteTest, UpdatingStockMovesTheStockBranchAndPriceLeavesItAlone) {
    int64_t id = add_product("سكر", "123", {{"stock_qty", 10}});
    call("update_product", Json::array({id}), {{"sell_price", 11}});
    // An update without stock_qty leaves the quantity as it was.
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 10);
    add_branch("فرع 2");
    // stock_qty is the new total, not an amount to add. Going from 10 to 12 leaves a difference of
    // 2, which is booked to branch 2 while branch 1 keeps its 10.
    call("update_product", Json::array({id}), {{"stock_qty", 12}, {"stock_branch_id", 2}});
    EXPECT_DOUBLE_EQ(branch_qty(id, 1), 10);
    EXPECT_DOUBLE_EQ(branch_qty(id, 2), 2);
    EXPECT_DOUBLE_EQ(total_stock(id), 12);
    EXPECT_THROW(
        try { call("update_product", Json::array({9999}), {{"sell_price", 1}}); } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "المنتج غير موجود");
            throw;
        },
        UserError);
}

TEST_F(ProductWriteTest, NamedFieldsAcceptOnlyRealColumns) {
    int64_t id = add_product("ملح", "321");
    // Through the registry the unknown name is refused before any handler runs.
    EXPECT_THROW(call("update_product", Json::array({id}), {{"sell_price = 0, name", 1}}), ArgumentError);
    // The typed entry point checks again, for callers inside the program.
    ProductWrite write;
    // A valid field travels with a bad one. The whole write has to be refused, or sell_price would
    // become 3.
    write.fields = {{"sell_price", 3}, {"name\" = 'x' --", "y"}};
    EXPECT_THROW(update_product(*db, id, write), ArgumentError);
    // id is a real column of products, yet it may not be written: the list holds permitted fields,
    // not simply existing ones.
    write.fields = {{"id", 77}};
    EXPECT_THROW(update_product(*db, id, write), ArgumentError);
    // Neither refused write reached the row, so the price is still 10.
    EXPECT_DOUBLE_EQ(scalar("SELECT sell_price FROM products WHERE id = ?", Json::array({id})).get<double>(), 10);

    int64_t unit = call("add_product_unit", Json::array({id, "كيس", "322", 5})).get<int64_t>();
    // Units have a field check of their own in update_product_unit.
    EXPECT_THROW(call("update_product_unit", Json::array({unit}), {{"evil", 1}}), ArgumentError);
    call("update_product_unit", Json::array({unit}), {{"sell_price", 40}, {"unit_name", "كيس كبير"}});
    Json row = query("SELECT sell_price, unit_name FROM product_units WHERE id = ?", Json::array({unit}))[0];
    EXPECT_DOUBLE_EQ(row["sell_price"].get<double>(), 40);
    EXPECT_EQ(row["unit_name"], "كيس كبير");
}

TEST_F(ProductWriteTest, UnitOfZeroOrNegativeSizeIsRefused) {
    int64_t id = add_product("زيت", "444");
    // The size is the number of pieces in one unit, so zero and negative values are refused on
    // adding, and on updating below.
    for (double size : {0.0, -2.0}) EXPECT_THROW(call("add_product_unit", Json::array({id, "علبة", nullptr, size})), UserError);
    int64_t unit = call("add_product_unit", Json::array({id, "علبة", nullptr, 3})).get<int64_t>();
    EXPECT_THROW(call("update_product_unit", Json::array({unit}), {{"quantity_per_unit", 0}}), UserError);
    EXPECT_DOUBLE_EQ(scalar("SELECT quantity_per_unit FROM product_units WHERE id = ?", Json::array({unit})).get<double>(), 3);
}

TEST_F(ProductWriteTest, BulkArchiveCountsAuditsAndDoesNothingWhenEmpty) {
    int64_t user = add_user("manager", 1);
    // With no products the operation returns 0 and writes no audit record, which the single record
    // expected below confirms.
    EXPECT_EQ(call("deactivate_all_products", Json::array({user})).get<int64_t>(), 0);
    add_product("أ", "1");
    add_product("ب", "2");
    // A product whose flag is NULL still counts as active here, so the bulk archive has to reach
    // it as well as the rows that hold 1.
    conn().execute("UPDATE products SET is_active = NULL WHERE barcode = '2'", Json::array());
    EXPECT_EQ(call("deactivate_all_products", Json::array({user})).get<int64_t>(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE is_active = 0"), 2);
    Json audit = query("SELECT old_values, new_values, description FROM audit_logs WHERE action = 'BULK_ARCHIVE'");
    ASSERT_EQ(audit.size(), 1u);
    // The old and new values are stored as JSON text, so they are parsed before a key is read.
    EXPECT_EQ(Json::parse(audit[0]["old_values"].get<std::string>())["active_products"], 2);
    EXPECT_EQ(Json::parse(audit[0]["new_values"].get<std::string>())["archived_products"], 2);
}

}  // namespace
}  // namespace orvessa::testing
