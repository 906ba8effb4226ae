/*
 * Runs a call and turns the UserError it throws into its code; unrelated exceptions pass through.
 */
#include "tests/support/refusals.hpp"

#include "store/core/errors.hpp"

namespace orvessa::testing {

std::string refusal_code(const std::function<void()>& attempt) {
    try {
        attempt();
    } catch (const UserError& error) {
        return error.code();
    }
    return "";
}

}  // namespace orvessa::testing
