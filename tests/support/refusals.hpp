// Reading refusals in tests: the code a call was refused with, and rows of tables of refused calls.
#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>  // the rows hold their arguments by value

#include "store/core/json.hpp"

namespace orvessa::testing {

// The code of the UserError (or PermissionDenied) that `attempt` throws; "" when it runs through.
std::string refusal_code(const std::function<void()>& attempt);

// One row of a table of refused calls: the operation, its arguments and the refusal's code.
struct RefusedCall {
    const char* operation;
    Json args;
    Json kwargs;
    const char* code;
};

}  // namespace orvessa::testing
