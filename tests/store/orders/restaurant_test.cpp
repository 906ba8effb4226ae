// Restaurant tables and kitchen tickets: the state each operation leaves a table or ticket in, the fields
// a table update may write, and the ticket number series that starts again every day.
#include <chrono>
#include <nlohmann/json.hpp>

#include "store/core/errors.hpp"
#include "tests/store/catalog/commerce_fixture.hpp"

namespace orvessa::testing {
namespace {

// Drives tables and kitchen tickets through the catalog and reads most results back with direct
// SQL, so that what is stored is checked and not just what a call returns. Each test starts with
// one table, T1, added in `SetUp`, and adds more as it needs them. The two meet when a ticket is
// created: it marks an active table as occupied and leaves an inactive one as it was. Calls tell
// two failures apart: an unknown id returns false, while a status outside the known set throws.
// Times and ticket numbers depend on the test clock, which starts at 01:30 local time.
class RestaurantTest : public CommerceTest {
protected:
    void SetUp() override {
        CommerceTest::SetUp();
        // The spaces around the name are deliberate; a later test expects it to be stored as plain
        // T1.
        table = call("add_restaurant_table", Json::array({"  T1  ", 6, "الصالة"})).get<int64_t>();
    }
    Json row(int64_t id) { return query("SELECT * FROM restaurant_tables WHERE id = ?", Json::array({id}))[0]; }
    // Returns the ticket's id at index 0 and its number at index 1.
    Json ticket(int64_t table_id, Json items = nullptr) {
        // Only null is replaced by the default line. An empty array passes through unchanged, so
        // that a ticket without lines can be tried and refused.
        if (items.is_null()) items = Json::array({{{"product_id", nullptr}, {"name", "فلافل"}, {"quantity", 2}}});
        return call("create_kitchen_ticket", Json::array(), {{"table_id", table_id}, {"items", items}, {"created_by", 1}});
    }
    int64_t table = 0;
};

// Each operation from each starting state: the status it leaves and what it keeps of the reservation/invoice.
TEST_F(RestaurantTest, TableStateTable) {
    struct Case {
        const char* operation;
        // The arguments after the table id, which the loop puts in front.
        Json args;
        const char* status;
        bool keeps_reservation;
    };
    // Four starting states by four operations make 16 runs. No starting state blocks an operation,
    // and the result depends on the operation alone.
    for (const char* from : {"available", "reserved", "occupied", "cleaning"}) {
        for (const Case& c : std::vector<Case>{
                 {"reserve_restaurant_table", {"سامي", "0599", "2026-03-15T20:00:00"}, "reserved", true},
                 {"occupy_restaurant_table", {nullptr}, "occupied", false},
                 {"clear_restaurant_table", Json::array(), "available", false},
                 {"set_restaurant_table_status", {"cleaning"}, "cleaning", true}}) {
            // Each run starts with an old reservation in place, so a null name afterwards proves
            // that the operation cleared it. A plain status change to cleaning leaves it
            // untouched.
            conn().execute("UPDATE restaurant_tables SET status = ?, reservation_name = 'سابق', reservation_phone = '1', "
                           "reserved_at = 'x', current_invoice_id = NULL WHERE id = ?",
                           Json::array({from, table}));
            Json args = Json::array({table});
            for (const Json& arg : c.args) args.push_back(arg);
            EXPECT_TRUE(call(c.operation, args).get<bool>()) << c.operation;
            Json after = row(table);
            EXPECT_EQ(after["status"], c.status) << from << " -> " << c.operation;
            EXPECT_EQ(after["reservation_name"].is_null(), !c.keeps_reservation) << from << " -> " << c.operation;
        }
    }
    // The loop sees only whether a name is present; these calls check that the new reservation
    // replaces the old values.
    call("reserve_restaurant_table", Json::array({table, "سامي", "0599", "2026-03-15T20:00:00"}));
    EXPECT_EQ(row(table)["reservation_name"], "سامي");
    EXPECT_EQ(row(table)["reserved_at"], "2026-03-15T20:00:00");
    // With the time left out, the current local time is stored instead of the earlier
    // reservation's time.
    call("reserve_restaurant_table", Json::array({table, "ليلى"}));
    EXPECT_EQ(row(table)["reserved_at"], "2026-03-15T01:30:00");  // now, local time
    EXPECT_FALSE(call("clear_restaurant_table", Json::array({table + 50})).get<bool>());
    // The status is checked before anything is written, so the table stays reserved.
    EXPECT_THROW(call("set_restaurant_table_status", Json::array({table, "broken"})), UserError);
    EXPECT_EQ(row(table)["status"], "reserved");
}

TEST_F(RestaurantTest, AddAndUpdateWriteOnlyTheAllowedFields) {
    Json added = row(table);
    EXPECT_EQ(added["name"], "T1");
    EXPECT_EQ(added["capacity"], 6);
    EXPECT_EQ(added["status"], "available");
    EXPECT_EQ(added["is_active"], 1);
    // Byte order would put B3 before a2, because capitals sort first; the expected order shows
    // that case is ignored. Only the name is required.
    call("add_restaurant_table", Json::array({"a2"}));
    call("add_restaurant_table", Json::array({"B3"}));
    Json listed = call("get_restaurant_tables");
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["name"], "a2");  // by name, case aside
    EXPECT_EQ(listed[1]["name"], "B3");
    EXPECT_THROW(call("add_restaurant_table", Json::array({"T1"})), std::exception);  // the name is unique
    EXPECT_THROW(call("add_restaurant_table", Json::array({"   "})), UserError);

    // Switching T1 off hides it from the default list, which shows active tables only. Passing
    // false lists all three.
    EXPECT_TRUE(call("update_restaurant_table", Json::array({table}), {{"capacity", 8}, {"is_active", 0}}).get<bool>());
    EXPECT_EQ(row(table)["capacity"], 8);
    EXPECT_EQ(call("get_restaurant_tables").size(), 2u);
    EXPECT_EQ(call("get_restaurant_tables", Json::array({false})).size(), 3u);
    // An update without fields and one for an unknown id both return false, since no row is
    // changed.
    EXPECT_FALSE(call("update_restaurant_table", Json::array({table})).get<bool>());               // nothing given
    EXPECT_FALSE(call("update_restaurant_table", Json::array({table + 50}), {{"capacity", 2}}).get<bool>());
    EXPECT_THROW(call("update_restaurant_table", Json::array({table}), {{"status", "flying"}}), UserError);
    // A name the table does not have is refused at the door and writes nothing.
    EXPECT_THROW(call("update_restaurant_table", Json::array({table}), {{"colour", "red"}}), std::exception);
    EXPECT_THROW(call("update_restaurant_table", Json::array({table}), {{"created_at", "2020-01-01"}}), std::exception);
    // Read after the refused updates: the capacity is still 8 from the accepted one, and the
    // creation time equals the value read at the start.
    Json unchanged = row(table);
    EXPECT_EQ(unchanged["capacity"], 8);
    EXPECT_EQ(unchanged["status"], "available");
    EXPECT_EQ(unchanged["created_at"], added["created_at"]);
}

TEST_F(RestaurantTest, TicketSeatsAnActiveTableOnlyAndListsItsLines) {
    int64_t inactive = call("add_restaurant_table", Json::array({"T9"})).get<int64_t>();
    // Cleaning is set so that an unwanted change to occupied would show. The ticket for this table
    // is still created and listed.
    call("update_restaurant_table", Json::array({inactive}), {{"is_active", 0}, {"status", "cleaning"}});
    int64_t burger = add_product("برغر", "400");
    // The second line has only a name. It is accepted without a product and gets a quantity of 1.
    Json first = ticket(table, Json::array({{{"product_id", burger}, {"name", "برغر"}, {"quantity", 2}, {"notes", "بدون بصل"}},
                                            {{"name", "عصير"}}}));
    EXPECT_EQ(row(table)["status"], "occupied");
    ticket(inactive);
    EXPECT_EQ(row(inactive)["status"], "cleaning");

    Json tickets = call("get_kitchen_tickets");
    ASSERT_EQ(tickets.size(), 2u);
    EXPECT_EQ(tickets[1]["id"], first[0]);  // newest first
    EXPECT_EQ(tickets[1]["table_name"], "T1");
    EXPECT_EQ(tickets[1]["status"], "queued");
    EXPECT_FALSE(tickets[1]["created_by_name"].is_null());
    ASSERT_EQ(tickets[1]["items"].size(), 2u);
    EXPECT_EQ(tickets[1]["items"][0]["product_name"], "برغر");
    EXPECT_EQ(tickets[1]["items"][0]["notes"], "بدون بصل");
    EXPECT_DOUBLE_EQ(tickets[1]["items"][1]["quantity"].get<double>(), 1);  // quantity 1 when not given
    EXPECT_EQ(tickets[1]["items"][1]["status"], "queued");
    EXPECT_EQ(tickets[0]["items"].size(), 1u);
    EXPECT_THROW(ticket(table, Json::array()), UserError);
}

TEST_F(RestaurantTest, TicketStatusTable) {
    // The ticket is created before the clock moves, at 01:30.
    const int64_t id = ticket(table)[0].get<int64_t>();
    // The sequence goes back from served to queued and from cancelled to ready, and each step is
    // accepted: a status must be known, but no order is enforced.
    for (const char* status : {"preparing", "ready", "served", "queued", "cancelled", "ready"}) {
        // Advancing before each of the six updates takes the time from 01:30 to 01:36, so the last
        // stored time belongs to the last update.
        test_clock->advance(std::chrono::minutes(1));
        EXPECT_TRUE(call("update_kitchen_ticket_status", Json::array({id, status})).get<bool>());
        Json stored = query("SELECT status, updated_at FROM kitchen_tickets WHERE id = ?", Json::array({id}))[0];
        EXPECT_EQ(stored["status"], status);
        EXPECT_EQ(call("get_kitchen_tickets", Json::array({status})).size(), 1u) << status;
    }
    EXPECT_EQ(query("SELECT updated_at FROM kitchen_tickets")[0]["updated_at"], "2026-03-15T01:36:00");
    EXPECT_EQ(call("get_kitchen_tickets", Json::array({"served"})).size(), 0u);
    // Neither the unknown ticket id nor the unknown status changes the stored ticket, which is
    // still ready at the end.
    EXPECT_FALSE(call("update_kitchen_ticket_status", Json::array({id + 9, "ready"})).get<bool>());
    EXPECT_THROW(call("update_kitchen_ticket_status", Json::array({id, "eaten"})), UserError);
    EXPECT_EQ(scalar("SELECT status FROM kitchen_tickets WHERE id = ?", Json::array({id})), "ready");
}

// KT-<day>-00001, -00002, -00003 on one day; the series starts again on the next local day.
TEST_F(RestaurantTest, TicketNumbersCountPerDay) {
    // Asking for a number does not use it up: the first ticket created below still gets 00001. The
    // day in the number is the local one; at 01:30 local time it is still 14 March in UTC.
    EXPECT_EQ(call("generate_kitchen_ticket_no"), "KT-20260315-00001");
    std::vector<std::string> numbers;
    for (int i = 0; i < 3; ++i) numbers.push_back(ticket(table)[1].get<std::string>());
    EXPECT_EQ(numbers, (std::vector<std::string>{"KT-20260315-00001", "KT-20260315-00002", "KT-20260315-00003"}));
    // From 01:30, 23 hours lead to 00:30 on 16 March, so less than a full day is enough to restart
    // the series.
    test_clock->advance(std::chrono::hours(23));  // 00:30 local the next day
    EXPECT_EQ(ticket(table)[1], "KT-20260316-00001");
    EXPECT_EQ(ticket(table)[1], "KT-20260316-00002");
}

}  // namespace
}  // namespace orvessa::testing
