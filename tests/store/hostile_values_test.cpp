// Hostile values at the store's door: a sale of nothing, dates that are no calendar day. Each is refused with
// its code and leaves the store as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/store/sales/sales_fixture.hpp"
#include "tests/support/refusals.hpp"

namespace orvessa::testing {
namespace {

class HostileValuesTest : public StockedSalesTest {
protected:
    Json counts() {
        return query("SELECT (SELECT COUNT(*) FROM invoices) AS invoices, (SELECT COUNT(*) FROM journal_entries) AS entries, "
                     "(SELECT TOTAL(amount) FROM drawer_transactions) AS drawer, (SELECT COUNT(*) FROM product_promotions) "
                     "AS promotions, (SELECT COUNT(*) FROM product_batches) AS batches, (SELECT COUNT(*) FROM checks) AS checks");
    }
};

TEST_F(HostileValuesTest, ASaleWithoutLinesIsRefusedWhateverItsTotal) {
    const Actor till = Actor::user(call("add_user", {"till", "pw", "Till", "cashier", 1}).get<int64_t>(), "till");
    const Json before = counts();
    for (const Json& items : {Json::array(), Json::object(), Json("x"), Json(nullptr)}) {
        Json kwargs = {{"branch_id", 1}, {"user_id", 1}, {"customer_id", nullptr}, {"items", items}, {"subtotal", 500},
                       {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0}, {"tax_amount", 0},
                       {"total", 500}, {"paid_amount", 500}, {"payment_method", "cash"}};
        EXPECT_EQ(refusal_code([&] { call_as(till, "create_invoice", Json::array(), kwargs); }), "empty_sale") << items.dump();
        EXPECT_EQ(counts(), before) << items.dump();
    }
    EXPECT_TRUE(call_as(till, "create_invoice", Json::array(),
                        {{"branch_id", 1}, {"user_id", 1}, {"customer_id", nullptr}, {"items", {line(tea, 1, 10)}},
                         {"subtotal", 10}, {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0},
                         {"tax_amount", 0}, {"total", 10}, {"paid_amount", 10}, {"payment_method", "cash"}})
                    .is_number_integer());
}

TEST_F(HostileValuesTest, DatesThatAreNoCalendarDayAreRefused) {
    const int64_t promotion = call("add_promotion", {"P", "percentage", 5, "2026-03-01", "2026-03-31", {tea}}).get<int64_t>();
    const Json before = counts();
    struct Case {
        const char* operation;
        Json args;
    };
    const Json bad = "9999-99-99";
    for (const Case& c : {Case{"add_promotion", {"P", "percentage", 5, "2026-03-01", bad, {tea}}},
                          Case{"add_promotion", {"P", "percentage", 5, "2026-02-30", "2026-03-31", {tea}}},
                          Case{"update_promotion", Json::array({promotion})},
                          Case{"add_product_batch", {tea, bad, 5, "B1"}},
                          Case{"add_check", {{{"check_number", "1"}, {"bank_name", "B"}, {"amount", 5}, {"due_date", bad}}}},
                          Case{"get_invoices", {bad, "2026-03-31"}},
                          Case{"get_all_returns", {"2026-03-01", "31/03/2026"}}}) {
        Json kwargs = c.operation == std::string("update_promotion") ? Json{{"end_date", bad}} : Json::object();
        EXPECT_EQ(refusal_code([&] { call(c.operation, c.args, kwargs); }), "invalid_date") << c.operation << c.args.dump();
        EXPECT_EQ(counts(), before) << c.operation;
    }
    EXPECT_EQ(call("get_promotion", {promotion})["end_date"], "2026-03-31");
    EXPECT_EQ(refusal_code([&] { call("add_check", {"not a check"}); }), "invalid_check");
    EXPECT_EQ(counts(), before);
    // The same operations take real days, and an empty bound is still no bound.
    EXPECT_TRUE(call("add_product_batch", {tea, "2026-12-31", 5, "B1"}).is_number_integer());
    EXPECT_EQ(call("get_invoices", {"", "2026-12-31"}).size(), 0u);
}

// Figures past a trillion are no business figures: refused as given (number or text), and again when a sum of
// figures each in range would pass it, so no running balance ever becomes infinite.
TEST_F(HostileValuesTest, HugeFiguresAndForeignDrawerOrAuditRecordsAreRefused) {
    const Actor till = Actor::user(call("add_user", {"till", "pw", "Till", "cashier", 1}).get<int64_t>(), "till");
    const Actor boss = Actor::user(call("add_user", {"boss", "pw", "Boss", "admin", 1}).get<int64_t>(), "boss");
    const int64_t cash = scalar("SELECT id FROM accounts WHERE code = '111'").get<int64_t>();
    const int64_t sales = scalar("SELECT id FROM accounts WHERE code = '41'").get<int64_t>();
    auto entry = [&](Json amounts) {
        Json lines = Json::array();
        for (const Json& amount : amounts) {
            lines.push_back({{"account_id", cash}, {"debit", amount}});
            lines.push_back({{"account_id", sales}, {"credit", amount}});
        }
        return Json{{"entry_date", "2026-03-15"}, {"description", "x"}, {"lines", lines}};
    };
    const Json before = counts();
    const Json audits = scalar("SELECT COUNT(*) FROM audit_logs");
    struct Case {
        const Actor* actor;
        const char* operation;
        Json args;
        Json kwargs;
        const char* code;
    };
    const Case cases[] = {
        {&till, "add_drawer_transaction", {till.user_id, 1, "pay_in", 1e308}, Json::object(), "number_out_of_range"},
        {&till, "add_drawer_transaction", {till.user_id, 1, "pay_in", "1e300"}, Json::object(), "number_out_of_range"},
        {&till, "add_drawer_transaction", {till.user_id, 1, "pay_in", 10}, {{"exchange_rate", 1e13}}, "number_out_of_range"},
        {&till, "add_drawer_transaction", {till.user_id, 1, "sale", 1000}, Json::object(), "invalid_drawer_movement"},
        {&till, "add_drawer_transaction", {till.user_id, 1, "pay_in", -50}, Json::object(), "invalid_drawer_movement"},
        {&till, "add_drawer_transaction", {till.user_id, 1, "pay_out", 50}, Json::object(), "invalid_drawer_movement"},
        {&boss, "create_journal_entry", Json::array(), entry({6e11, 6e11}), "number_out_of_range"},
        {&boss, "add_promotion", {"P", "fixed", 1e300, "2026-03-01", "2026-03-31", {tea}}, Json::object(), "number_out_of_range"},
        {&till, "log_audit", {till.user_id, "SYSTEM_RESET", "settings"}, Json::object(), "audit_action_not_allowed"},
        {&till, "get_all_products", Json::array(), {{"search_text", std::string("te\0a", 4)}}, "invalid_text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal_code([&] { call_as(*c.actor, c.operation, c.args, c.kwargs); }), c.code) << c.operation << c.args.dump();
        EXPECT_EQ(counts(), before) << c.operation << c.args.dump();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs"), audits);
    // What the window itself does still goes through, and a large but real figure is booked.
    EXPECT_TRUE(call_as(till, "add_drawer_transaction", {till.user_id, 1, "pay_in", 50}).is_number_integer());
    EXPECT_TRUE(call_as(till, "add_drawer_transaction", {till.user_id, 1, "pay_out", -20}).is_number_integer());
    call_as(till, "log_audit", {till.user_id, "GEMINI_EXECUTE", "categories"});
    EXPECT_TRUE(call_as(boss, "create_journal_entry", Json::array(), entry({4e11, 5e11})).is_array());
    EXPECT_DOUBLE_EQ(scalar("SELECT current_balance FROM accounts WHERE code = '111'").get<double>(), 9e11);
}

// An operation on an id that names nothing says so instead of answering "done"; a value of the wrong kind is
// refused rather than stored as text.
TEST_F(HostileValuesTest, UnknownIdsAndMisshapenKeysAreRefused) {
    const int64_t promotion = call("add_promotion", {"P", "percentage", 5, "2026-03-01", "2026-03-31", {tea}}).get<int64_t>();
    const int64_t cash = scalar("SELECT id FROM accounts WHERE code = '111'").get<int64_t>();
    auto books = [&] {
        return query("SELECT (SELECT COUNT(*) FROM accounts) AS accounts, (SELECT COUNT(*) FROM account_mapping) AS "
                     "mappings, (SELECT group_concat(account_type) FROM accounts) AS types, "
                     "(SELECT COUNT(*) FROM product_promotions) AS promotions");
    };
    const Json before = books();
    const RefusedCall cases[] = {
        {"delete_employee", {987654}, Json::object(), "not_found"},
        {"update_account", {987654, "9", "x", "asset"}, Json::object(), "not_found"},
        {"update_account", {cash, "111", "Cash", "treasure"}, Json::object(), "invalid_account_type"},
        {"add_account", {"77", "Gold", "treasure"}, Json::object(), "invalid_account_type"},
        {"update_promotion", {987654}, {{"name", "x"}}, "not_found"},
        {"delete_promotion", {987654}, Json::object(), "not_found"},
        {"update_device_permissions", {"NO-SUCH-WS", {{"can_pos", 1}}}, Json::object(), "not_found"},
        {"update_device_permissions", {"NO-SUCH-WS", nullptr}, Json::object(), "invalid_permissions"},
        {"set_mapping_account", {Json::array({"pos_cash"}), cash}, Json::object(), "invalid_mapping_key"},
        {"set_mapping_account", {"pos cash; --", cash}, Json::object(), "invalid_mapping_key"},
    };
    for (const RefusedCall& c : cases) {
        EXPECT_EQ(refusal_code([&] { call(c.operation, c.args, c.kwargs); }), c.code) << c.operation << c.args.dump();
        EXPECT_EQ(books(), before) << c.operation;
    }
    EXPECT_EQ(call("update_account", {cash, "111", "Cash", " Asset "}), true);
    EXPECT_EQ(scalar("SELECT account_type FROM accounts WHERE id = ?", {cash}), "asset");
    EXPECT_EQ(call("set_mapping_account", {"pos_cash", cash}), true);
    call("delete_promotion", {promotion});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM product_promotions"), 0);
}

}  // namespace
}  // namespace orvessa::testing
