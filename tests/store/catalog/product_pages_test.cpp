// The catalog screen's pages: keyed paging that neither skips nor repeats, the search over every code a
// product answers to, and the category and low-stock filters.
#include <nlohmann/json.hpp>
#include <set>

#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

// Exercises get_products_page, the keyed, searchable list behind the catalog screen, together with
// the category operations that feed its filter. Each page request passes the name and id of the
// last row seen, and the reply says in "more" whether another request is needed. The fixture's
// products are chosen so that names repeat, codes sit in units and variants, and stock lies above
// and below the minimum.
class ProductPagesTest : public CommerceTest {
protected:
    Json page(Json kwargs) { return call("get_products_page", Json::array(), std::move(kwargs)); }
    std::vector<std::string> names(const Json& rows) {
        std::vector<std::string> out;
        for (const Json& row : rows) out.push_back(row["name"].get<std::string>());
        return out;
    }
};

// Of the 23 products, five are called "Same" (i = 0, 5, 10, 15, 20) and 18 have P names that sort
// before them. At four a page the fifth page ends with two P names and two Same, so the step to
// the sixth falls inside the equal names.
TEST_F(ProductPagesTest, PagesWalkTheWholeCatalogInNameOrderWithoutGapsOrRepeats) {
    // Equal names on a page boundary are told apart by id.
    for (int i = 0; i < 23; ++i) add_product(i % 5 == 0 ? "Same" : "P" + std::to_string(100 + i), nullptr, {{"allow_duplicate_names", true}});
    // An archived product must not be listed; if it were, the id count below would be 24.
    int64_t archived = add_product("Archived", "999");
    call("deactivate_product", Json::array({archived}));

    std::vector<std::string> walked;
    std::set<int64_t> ids;
    Json kwargs = {{"limit", 4}};
    int pages = 0;
    // The counter rises only after a page that has a successor, so it ends one below the number of
    // requests: six pages are read and pages is 5.
    for (;; ++pages) {
        Json result = page(kwargs);
        for (const Json& row : result["rows"]) {
            walked.push_back(row["name"].get<std::string>());
            // insert reports false in second when the id is already in the set, which is how a
            // repeated row shows up.
            EXPECT_TRUE(ids.insert(row["id"].get<int64_t>()).second) << "repeated " << row["id"];
        }
        if (!result["more"].get<bool>()) break;
        // Both keys must come from the same last row. With the name alone, the remaining products
        // of an equal name could be skipped or returned again.
        kwargs["after_name"] = result["rows"].back()["name"];
        kwargs["after_id"] = result["rows"].back()["id"];
    }
    EXPECT_EQ(ids.size(), 23u);
    EXPECT_EQ(pages, 5);  // 23 rows, 4 a page
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
}

TEST_F(ProductPagesTest, TheSearchFindsAProductByEachOfItsCodes) {
    int64_t tea = add_product("Green Tea", "6221234567890", {{"sell_price", 12}});
    call("add_product_unit", Json::array({tea, "Box", "7770001", 12}));
    call("add_product_variant", Json::array({tea, "Mint", "7770002"}));
    // The weight code is stored as "042", while the searches below use "42" and "00042": leading
    // zeros do not matter for finding it.
    int64_t cheese = add_product("Cheese", "555", {{"is_weighted", 1}, {"weight_code", "042"}});
    add_product("Coffee", "888");
    const std::pair<const char*, int64_t> cases[] = {
        {"green", tea}, {"TEA", tea}, {"234567", tea}, {"7770001", tea}, {"7770002", tea}, {"42", cheese}, {"00042", cheese}};
    for (const auto& [search, expected] : cases) {
        Json rows = page({{"search_text", search}})["rows"];
        // ASSERT ends the test here, because rows[0] on the next line needs a row to exist.
        ASSERT_EQ(rows.size(), 1u) << search;
        EXPECT_EQ(rows[0]["id"], expected) << search;
    }
    EXPECT_TRUE(page({{"search_text", "nothing like it"}})["rows"].empty());
    // A user's % is a plain character, not a wildcard.
    EXPECT_TRUE(page({{"search_text", "%"}})["rows"].empty());
}

TEST_F(ProductPagesTest, CategoryLowStockAndBranchStockFilters) {
    int64_t drinks = call("add_category", Json::array({"Drinks"})).get<int64_t>();
    // Stock 2 against a minimum of 5 is low, and 50 against 5 is not. Other, with 0 against 1, is
    // low but has no category, so it tells the two filters apart.
    int64_t low = add_product("Low", "1", {{"category_id", drinks}, {"stock_qty", 2}, {"min_stock_qty", 5}});
    add_product("Plenty", "2", {{"category_id", drinks}, {"stock_qty", 50}, {"min_stock_qty", 5}});
    add_product("Other", "3", {{"stock_qty", 0}, {"min_stock_qty", 1}});
    // A service holds no stock and still must not appear in the low-stock list.
    add_product("Service", "4", {{"is_service", 1}});
    int64_t branch = add_branch("North");

    EXPECT_EQ(names(page({{"category_id", drinks}})["rows"]), (std::vector<std::string>{"Low", "Plenty"}));
    EXPECT_EQ(names(page({{"low_stock_only", true}})["rows"]), (std::vector<std::string>{"Low", "Other"}));
    // Both filters apply together: Plenty fails on stock and Other on category.
    EXPECT_EQ(names(page({{"low_stock_only", true}, {"category_id", drinks}})["rows"]), (std::vector<std::string>{"Low"}));
    Json in_branch_one = page({{"branch_id", 1}, {"search_text", "Low"}})["rows"];
    EXPECT_DOUBLE_EQ(in_branch_one[0]["branch_stock_qty"].get<double>(), 2);
    // North has no stock of this product, so its quantity reads 0, while the product itself is
    // still listed.
    EXPECT_DOUBLE_EQ(page({{"branch_id", branch}, {"search_text", "Low"}})["rows"][0]["branch_stock_qty"].get<double>(), 0);
    EXPECT_EQ(in_branch_one[0]["id"], low);
    EXPECT_EQ(in_branch_one[0]["category_name"], "Drinks");
}

TEST_F(ProductPagesTest, CategoriesAreRenamedAndDeletedOnlyWhenNoProductUsesThem) {
    int64_t used = call("add_category", Json::array({"Used"})).get<int64_t>();
    int64_t unused = call("add_category", Json::array({"Unused"})).get<int64_t>();
    int64_t product = add_product("Juice", "10", {{"category_id", used}});
    // The new name is stored without its outer spaces, and the refusal below quotes it as
    // "Juices".
    EXPECT_TRUE(call("rename_category", Json::array({used, "  Juices "})).get<bool>());
    try {
        call("delete_category", Json::array({used}));
        ADD_FAILURE() << "a category in use was deleted";
    } catch (const UserError& error) {
        EXPECT_EQ(error.code(), "category_in_use");
        EXPECT_NE(std::string(error.what()).find("Juices"), std::string::npos);
    }
    // A name of spaces only is empty after trimming and is refused.
    EXPECT_THROW(call("rename_category", Json::array({used, "  "})), UserError);
    EXPECT_TRUE(call("delete_category", Json::array({unused})).get<bool>());
    Json counts = call("get_category_product_counts");
    std::map<std::string, int64_t> by_name;
    for (const Json& row : counts) by_name[row["name"].get<std::string>()] = row["product_count"].get<int64_t>();
    EXPECT_EQ(by_name.count("Unused"), 0u);
    // A missing name would read as 0 here, because operator[] creates the entry, so the check
    // still fails if Juices is not listed.
    EXPECT_EQ(by_name["Juices"], 1);
    // Once its last product is archived, the category may go.
    call("deactivate_product", Json::array({product}));
    EXPECT_TRUE(call("delete_category", Json::array({used})).get<bool>());
}

}  // namespace
}  // namespace orvessa::testing
