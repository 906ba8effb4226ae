// The manual check form's rules, apart from its widgets: what is required and what the store receives.
#pragma once
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa::ui {

struct ManualCheckInput {
    std::string number;
    std::string bank;
    std::string branch;
    std::string amount;  // as typed
    std::string due_date;  // today when empty
    std::string party;
    bool incoming = true;
};

enum class ManualCheckProblem { MissingFields, BadAmount, BadDate };

// What keeps the form from being saved, if anything.
std::optional<ManualCheckProblem> manual_check_problem(const ManualCheckInput& input);
// The check data for add_check, from a form without a problem: no document link, the party as drawer
// (incoming) or payee (outgoing).
Json manual_check_data(const ManualCheckInput& input);

}  // namespace orvessa::ui
