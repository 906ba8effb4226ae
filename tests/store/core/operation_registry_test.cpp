// The operation registry: binding as the LAN protocol sends arguments, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "store/core/errors.hpp"
#include "store/core/operation_registry.hpp"
#include "tests/support/store_fixture.hpp"

using namespace orvessa;
using orvessa::testing::StoreTest;

namespace {

// Checks how a registry binds the positional and named arguments of a call to an operation's
// parameters, and which calls it refuses. The tests on a local registry need no database: they
// look up an operation with find and pass it to bind, and no handler runs. Conversion comes later,
// when num, str or flag reads a bound value, so a bad value can be refused at either of two
// points. The last test goes through the store's own dispatch instead.
OperationRegistry sample_registry() {
    OperationRegistry registry;
    // A parameter without a default, like a, is required. A null default, like that of c, still
    // makes the parameter optional.
    registry.add({"echo", {"a", {"b", 2}, {"c", nullptr}}, Access::anyone()}, [](Database&, const Args& args) -> Json {
        return Json::array({args["a"], args["b"], args["c"]});
    });
    return registry;
}

}  // namespace

TEST(OperationRegistry, BindsPositionalThenNamedArgumentsWithDefaults) {
    OperationRegistry registry = sample_registry();
    const Operation& echo = *registry.find("echo");
    // The position fills a with 1, the name fills c, and b is left to its default of 2.
    Args bound = registry.bind(echo, Json::array({1}), Json::object({{"c", "x"}}));
    EXPECT_EQ(bound["a"], 1);
    EXPECT_EQ(bound["b"], 2);
    EXPECT_EQ(bound["c"], "x");
    // Null in place of the positional array counts as no positional arguments.
    Args named_only = registry.bind(echo, nullptr, Json::object({{"a", "t"}}));
    EXPECT_EQ(named_only["a"], "t");
}

TEST(OperationRegistry, RefusesCallsThatDoNotFitTheSignature) {
    OperationRegistry registry = sample_registry();
    const Operation& echo = *registry.find("echo");
    EXPECT_THROW(registry.bind(echo, Json::array(), Json::object()), ArgumentError);                 // missing a
    EXPECT_THROW(registry.bind(echo, Json::array({1, 2, 3, 4}), Json::object()), ArgumentError);     // too many
    EXPECT_THROW(registry.bind(echo, Json::array({1}), Json::object({{"a", 1}})), ArgumentError);    // twice
    EXPECT_THROW(registry.bind(echo, Json::array({1}), Json::object({{"zz", 1}})), ArgumentError);   // unknown
    EXPECT_THROW(registry.bind(echo, Json::object(), Json::object()), ArgumentError);               // not an array
}

TEST(OperationRegistry, ADuplicateNameIsAnError) {
    OperationRegistry registry = sample_registry();
    // A second echo must throw, not silently replace the first handler.
    EXPECT_THROW(registry.add({"echo", {}, Access::anyone()}, [](Database&, const Args&) -> Json { return nullptr; }), std::logic_error);
}

TEST(OperationRegistry, ArgumentReadersAreForgivingAboutTypes) {
    OperationRegistry registry;
    registry.add({"f", {"n", "s", "b"}, Access::anyone()}, [](Database&, const Args&) -> Json { return nullptr; });
    Args a = registry.bind(*registry.find("f"), Json::array({"12.5", 7, "1"}), nullptr);
    EXPECT_DOUBLE_EQ(a.num("n"), 12.5);
    EXPECT_EQ(a.str("s"), "7");
    EXPECT_TRUE(a.flag("b"));
}

TEST(OperationRegistry, NumbersThatAreNotFiniteAreRefusedWhereverTheyHide) {
    OperationRegistry registry;
    registry.add({"f", {"n"}, Access::anyone()}, [](Database&, const Args&) -> Json { return nullptr; });
    const Operation& f = *registry.find("f");
    // These values are built in memory because JSON text has no way to write infinity or NaN. The
    // check has to walk through nested arrays and objects to find the second one.
    const Json refused[] = {
        Json::array({std::numeric_limits<double>::infinity()}),
        Json::array({Json::array({Json::object({{"qty", std::nan("")}})})}),  // deep in a cart line
    };
    for (const Json& args : refused) {
        // A plain try is used here because the error's code is checked as well as its type.
        try {
            registry.bind(f, args, nullptr);
            ADD_FAILURE() << args.dump();
        } catch (const UserError& error) {
            EXPECT_EQ(error.code(), "invalid_number");
        }
    }
    // Text is read forgivingly, but never as infinity.
    for (const char* text : {"inf", "-inf", "nan", "NaN", "1e999"}) {
        // Binding accepts the text, since it is not yet a number; num refuses it on reading. 1e999
        // is well formed but too large for a double, so it would become infinity.
        Args a = registry.bind(f, Json::array({text}), nullptr);
        EXPECT_THROW(a.num("n"), UserError) << text;
    }
    // Text that is no number at all reads as 0 and does not throw.
    EXPECT_EQ(registry.bind(f, Json::array({"abc"}), nullptr).num("n"), 0);
}

TEST_F(StoreTest, TheStoreDispatchesRegisteredOperationsAndHidesPrivateNames) {
    EXPECT_EQ(call("get_setting", Json::array({"missing", "d"})), "d");
    call("set_setting", Json::array(), Json::object({{"key", "k"}, {"value", "v"}}));
    EXPECT_EQ(call("get_setting", Json::array({"k"})), "v");
    EXPECT_THROW(call("no_such_operation"), ArgumentError);
    // A name with a leading underscore gets the same kind of error as an unknown one.
    EXPECT_THROW(call("_memo_get"), ArgumentError);
    for (const Operation* operation : operations().all()) EXPECT_NE(operation->name.front(), '_');
}
