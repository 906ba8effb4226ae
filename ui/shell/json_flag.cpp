// Reading a yes/no answer of the store.
#include "ui/shell/json_flag.hpp"

#include <nlohmann/json.hpp>

namespace orvessa::ui {

bool json_true(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    return false;
}

}  // namespace orvessa::ui
