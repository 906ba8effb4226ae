// Running store operations as the assistant's user.
#include "ai/action_context.hpp"

#include <nlohmann/json.hpp>

#include "store/core/store.hpp"

namespace orvessa::ai {

// Runs store operations under the assistant user's identity and normalises the JSON going in and
// coming back, so handlers can work with plain lists and a uniform answer.
Json ActionContext::call(std::string_view operation) const { return call(operation, Json::object()); }

Json ActionContext::call(std::string_view operation, const Json& kwargs) const {
    // A null kwargs is sent as an empty object; positional arguments are always an empty array.
    return store.call(user.actor, operation, Json::array(), kwargs.is_null() ? Json::object() : kwargs);
}

Json action_result(bool ok, const std::string& message) { return Json{{"ok", ok}, {"message", message}}; }

Json action_result(bool ok, const std::string& message, const Json& data) {
    Json result = action_result(ok, message);
    if (!data.is_null()) result["data"] = data;
    return result;
}

// Keys are tried in order and one holding a non-array is skipped; with no match the result is [],
// so callers can loop without checking.
Json rows_of(const Json& answer) {
    if (answer.is_array()) return answer;
    if (answer.is_object())
        for (const char* key : {"rows", "data", "items"})
            if (answer.contains(key) && answer[key].is_array()) return answer[key];
    return Json::array();
}

}  // namespace orvessa::ai
