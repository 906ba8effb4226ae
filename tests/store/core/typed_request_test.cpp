// Typed requests: the parameter list comes from the request's field table, and the fields read arguments
// exactly as the name-based readers of `Args` do.
#include <gtest/gtest.h>

#include <limits>

#include "store/core/errors.hpp"
#include "store/core/typed_request.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using orvessa::testing::StoreTest;

namespace {

// Checks that a request struct's fields() table both declares an operation's parameters and fills
// the struct from the bound arguments. The fixture registers Sample as one operation and the same
// parameters as a second one that reads them by name from Args. run binds a call and invokes the
// handler, which leaves its result in last or by_name, so the two ways of reading can be compared.
// Two smaller structs cover handlers that also read the caller, and keywords gathered into one
// object.
std::vector<int64_t> ids_of(const Json& value) {
    std::vector<int64_t> ids;
    if (value.is_array())
        for (const Json& id : value) ids.push_back(id.get<int64_t>());
    return ids;
}

// The starting values of -1 differ from the declared defaults of 1.0, 0 and 150, so a number that
// was never filled in shows up in the tests.
struct Sample {
    std::string text;
    std::optional<std::string> maybe_text;
    double amount = -1;
    std::optional<double> maybe_amount;
    int64_t id = -1;
    std::optional<int64_t> maybe_id;
    int limit = -1;
    bool on = false;
    Json raw;
    std::vector<int64_t> ids;
    Json user_id;
    std::string kind;
    std::string channel;

    // The order of this table is the order of positional arguments, so moving an entry changes
    // what a positional call means. An entry without a default, here only text, is required.
    static auto fields() {
        // Some entries do more than copy a value: parsed sends it through ids_of, acting lets a
        // logged-in caller's id replace the one given, and accepted takes commit without storing
        // it. An empty kind reads as "sale" and a null channel as "cash".
        return std::tuple{field("text", &Sample::text),
                          field("maybe_text", &Sample::maybe_text, nullptr),
                          field("amount", &Sample::amount, 1.0),
                          field("maybe_amount", &Sample::maybe_amount, nullptr),
                          field("id", &Sample::id, 0),
                          field("maybe_id", &Sample::maybe_id, nullptr),
                          field("limit", &Sample::limit, 150),
                          field("on", &Sample::on, false),
                          field("raw", &Sample::raw, Json::object()),
                          parsed("ids", &Sample::ids, ids_of, nullptr),
                          field("user_id", &Sample::user_id, nullptr).acting(),
                          accepted("commit", true),
                          field("kind", &Sample::kind, "sale").blank_as_fallback(),
                          field("channel", &Sample::channel, "cash").null_as_fallback()};
    }
};

class TypedRequestTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The handler copies the request into the fixture, so the test can look at it after the
        // call has ended.
        registry.add<Sample>({"sample", Access::anyone(), Memo{5, kReportingCaches}},
                             [this](Database&, const Sample& request) -> Json {
                                 last = request;
                                 return nullptr;
                             });
        // The same parameters read by name, for comparison.
        std::vector<Param> params = registry.find("sample")->params;
        // Both operations share one parameter list, so they bind a call alike and any difference
        // comes from the readers.
        registry.add({"by_name", params, Access::anyone()}, [this](Database&, const Args& a) -> Json {
            // The fallbacks for kind and channel are written out by hand here, because the readers
            // of Args are given no such rule. maybe_amount and ids are left out and have a test of
            // their own below.
            by_name = Json{{"text", a.str("text")},   {"maybe_text", a.opt_str("maybe_text") ? Json(*a.opt_str("maybe_text")) : Json()},
                           {"amount", a.num("amount")}, {"id", a.integer("id")},
                           {"maybe_id", a.opt_integer("maybe_id") ? Json(*a.opt_integer("maybe_id")) : Json()},
                           {"limit", a.integer("limit")}, {"on", a.flag("on")}, {"raw", a["raw"]},
                           {"user_id", a.acting_user("user_id")},
                           {"kind", a.str("kind").empty() ? std::string("sale") : a.str("kind")},
                           {"channel", a.opt_str("channel").value_or("cash")}};
            return nullptr;
        });
    }
    // Goes straight to the handler, without the store's dispatch. When binding throws, the handler
    // doesn't run, and last and by_name keep the values of an earlier call.
    void run(const std::string& name, const Json& args, const Json& kwargs, const Actor& actor = Actor::local_owner()) {
        const Operation& operation = *registry.find(name);
        Args bound = registry.bind(operation, args, kwargs, &actor);
        operation.handler(*db, bound);
    }
    // The keys must match those built in the by_name handler, since the two objects are compared
    // whole. An empty optional becomes null on both sides.
    Json typed_as_json() const {
        return Json{{"text", last.text},
                    {"maybe_text", last.maybe_text ? Json(*last.maybe_text) : Json()},
                    {"amount", last.amount},
                    {"id", last.id},
                    {"maybe_id", last.maybe_id ? Json(*last.maybe_id) : Json()},
                    {"limit", last.limit},
                    {"on", last.on},
                    {"raw", last.raw},
                    {"user_id", last.user_id},
                    {"kind", last.kind},
                    {"channel", last.channel}};
    }

    OperationRegistry registry;
    Sample last;
    Json by_name;
};

TEST_F(TypedRequestTest, TheParameterListComesFromTheFieldTableInOrder) {
    const Operation& operation = *registry.find("sample");
    std::vector<std::string> names;
    for (const Param& param : operation.params) names.push_back(param.name);
    EXPECT_EQ(names, (std::vector<std::string>{"text", "maybe_text", "amount", "maybe_amount", "id", "maybe_id",
                                                "limit", "on", "raw", "ids", "user_id", "commit", "kind", "channel"}));
    // No default at all is what makes text required; maybe_text, next to it, has a null default
    // and may be omitted.
    EXPECT_FALSE(operation.params[0].default_value);
    // Defaults keep their JSON type: peers and the command line see 1.0 and 150 as declared.
    EXPECT_EQ(operation.params[2].default_value->dump(), "1.0");
    EXPECT_EQ(operation.params[6].default_value->dump(), "150");
    // Index 11 is commit, which has no member in Sample but still takes its place in the list.
    EXPECT_EQ(*operation.params[11].default_value, true);
    EXPECT_EQ(operation.memo.lifetime, 5);
    EXPECT_EQ(operation.memo.groups, kReportingCaches);
    EXPECT_EQ(operation.access.kind, Access::Kind::Anyone);
}

TEST_F(TypedRequestTest, FieldsReadArgumentsAsTheNamedReadersDo) {
    // The cases mix types on purpose, such as a number given as text, a null or an empty string.
    // No expected values are listed: the test proves that both readers agree, not what each result
    // is.
    const Json cases[] = {
        Json::object({{"text", "شاي"}}),
        Json::object({{"text", 5.0}, {"maybe_text", 7}, {"amount", "12.5"}, {"id", "42"}, {"maybe_id", ""}}),
        Json::object({{"text", true}, {"maybe_text", ""}, {"amount", "abc"}, {"id", 3.9}, {"maybe_id", "8"}}),
        Json::object({{"text", nullptr}, {"amount", nullptr}, {"id", nullptr}, {"limit", "20"}, {"on", "true"}}),
        Json::object({{"text", "x"}, {"on", 1}, {"raw", Json::array({1, 2})}, {"user_id", 9}, {"commit", false}}),
        Json::object({{"text", "x"}, {"on", "0"}, {"limit", 7.0}, {"maybe_id", 12}, {"user_id", "3"}, {"kind", ""}}),
        Json::object({{"text", "x"}, {"kind", nullptr}}),
        Json::object({{"text", "x"}, {"kind", "return"}}),
        Json::object({{"text", "x"}, {"channel", nullptr}}),
        Json::object({{"text", "x"}, {"channel", ""}}),
        Json::object({{"text", "x"}, {"channel", "card"}}),
    };
    for (const Json& kwargs : cases) {
        run("sample", Json::array(), kwargs);
        run("by_name", Json::array(), kwargs);
        EXPECT_EQ(typed_as_json(), by_name) << kwargs.dump();
    }
}

TEST_F(TypedRequestTest, PositionalArgumentsConvertedFieldsAndOptionalNumbers) {
    // The positions fill text, maybe_text, amount, maybe_amount and id in table order, and ids
    // comes by name. The text "2.25" has to arrive as the number 2.25.
    run("sample", Json::array({"a", nullptr, 2, "2.25", 4}), Json::object({{"ids", Json::array({5, 6})}}));
    EXPECT_EQ(last.text, "a");
    EXPECT_DOUBLE_EQ(last.amount, 2);
    // This must stop the test on failure, because the next line reads the value inside the
    // optional.
    ASSERT_TRUE(last.maybe_amount);
    EXPECT_DOUBLE_EQ(*last.maybe_amount, 2.25);
    EXPECT_EQ(last.id, 4);
    EXPECT_EQ(last.ids, (std::vector<int64_t>{5, 6}));
    // With ids omitted, its null default goes through ids_of, which returns an empty list for
    // anything but an array. The 2.25 and the two ids of the first call must not linger.
    run("sample", Json::array({"a"}), Json::object());
    EXPECT_FALSE(last.maybe_amount);
    EXPECT_TRUE(last.ids.empty());
}

TEST_F(TypedRequestTest, ALoggedInCallerIsAlwaysTheActingUser) {
    // The caller is user 4, so the 99 in the arguments is overridden; otherwise a cashier could
    // record work under another user's id.
    run("sample", Json::array({"a"}), Json::object({{"user_id", 99}}), Actor::user(4, "cashier"));
    EXPECT_EQ(last.user_id, 4);
    // The local owner is not tied to a user id in this way, so the 99 that was passed stands.
    run("sample", Json::array({"a"}), Json::object({{"user_id", 99}}), Actor::local_owner());
    EXPECT_EQ(last.user_id, 99);
}

TEST_F(TypedRequestTest, RefusalsAreTheRegistrysOwn) {
    EXPECT_THROW(run("sample", Json::array(), Json::object()), ArgumentError);  // the required text
    EXPECT_THROW(run("sample", Json::array({"a"}), Json::object({{"nope", 1}})), ArgumentError);
    // The text "inf" gets through binding and is refused when the amount field is read, while the
    // real infinity below is already refused by bind.
    EXPECT_THROW(run("sample", Json::array({"a"}), Json::object({{"amount", "inf"}})), UserError);
    EXPECT_THROW(run("sample", Json::array({"a"}), Json::object({{"amount", std::numeric_limits<double>::infinity()}})),
                 UserError);
}

struct WithCaller {
    int64_t id = 0;
    static auto fields() { return std::tuple{field("id", &WithCaller::id)}; }
};

TEST_F(TypedRequestTest, AHandlerMayAlsoReadTheCaller) {
    int64_t seen_actor = -1;
    // A handler with a third parameter receives the bound Args beside the filled struct, and the
    // caller is reached through them.
    registry.add<WithCaller>({"with_caller", Access::logged_in()},
                             [&seen_actor](Database&, const WithCaller& request, const Args& args) -> Json {
                                 // The -2 tells a call without an actor from a handler that never
                                 // ran, which would leave -1.
                                 seen_actor = args.actor() ? args.actor()->user_id : -2;
                                 return request.id * 2;
                             });
    const Operation& operation = *registry.find("with_caller");
    // bind takes the actor by address, so it is a named variable that outlives the handler's call.
    Actor cashier = Actor::user(7, "c");
    EXPECT_EQ(operation.handler(*db, registry.bind(operation, Json::array({21}), nullptr, &cashier)), 42);
    EXPECT_EQ(seen_actor, 7);
}

struct WithKeywords {
    int64_t id = 0;
    Json given;
    std::string note;
    static auto fields() {
        // The default is a discarded value and not null, because null is something a caller may
        // really send. It lets an omitted keyword be told from one given as null.
        const Json not_given(Json::value_t::discarded);
        return std::tuple{field("id", &WithKeywords::id),
                          given_keywords({Param("name", not_given), Param("price", not_given)}, &WithKeywords::given),
                          field("note", &WithKeywords::note, "")};
    }
};

TEST_F(TypedRequestTest, GivenKeywordsCollectOnlyWhatTheCallerGaveAndKeepLaterFieldsInPlace) {
    WithKeywords seen;
    registry.add<WithKeywords>({"with_keywords", Access::anyone()}, [&seen](Database&, const WithKeywords& request) -> Json {
        seen = request;
        return nullptr;
    });
    const Operation& operation = *registry.find("with_keywords");
    std::vector<std::string> names;
    for (const Param& param : operation.params) names.push_back(param.name);
    // The group is spread into name and price where it stands in the table, which makes note the
    // fourth positional parameter.
    EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "price", "note"}));

    // In the last case the positions give id 3, name "tea", price null and note "p". The null
    // price stays in given because the caller sent it, while the first case gives neither keyword
    // and yields an empty object.
    const struct {
        Json args, kwargs, given;
        std::string note;
    } cases[] = {
        {Json::array({3}), Json::object(), Json::object(), ""},
        {Json::array({3}), Json::object({{"price", 2.5}, {"note", "n"}}), Json::object({{"price", 2.5}}), "n"},
        {Json::array({3, "tea", nullptr, "p"}), Json::object(), Json::object({{"name", "tea"}, {"price", nullptr}}), "p"},
    };
    Actor owner = Actor::local_owner();
    for (const auto& each : cases) {
        operation.handler(*db, registry.bind(operation, each.args, each.kwargs, &owner));
        EXPECT_EQ(seen.id, 3);
        // An omitted keyword must be absent from the object, not present with a null, or this
        // comparison fails.
        EXPECT_EQ(seen.given, each.given) << each.kwargs.dump();
        EXPECT_EQ(seen.note, each.note);
    }
}

}  // namespace
