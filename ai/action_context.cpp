// Running store operations as the assistant's user.
#include "ai/action_context.hpp"

#include <nlohmann/json.hpp>

#include "store/core/store.hpp"

namespace orvessa::ai {

Json ActionContext::call(std::string_view operation, const Json& kwargs) const {
    return store.call(user.actor, operation, Json::array(), kwargs.is_null() ? Json::object() : kwargs);
}

Json action_result(bool ok, const std::string& message, const Json& data) {
    Json result = {{"ok", ok}, {"message", message}};
    if (!data.is_null()) result["data"] = data;
    return result;
}

}  // namespace orvessa::ai
