// The store as screens and services see it: local or remote, they never know which.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "store/core/actor.hpp"
#include "store/core/json.hpp"

namespace orvessa {

class Store {
public:
    virtual ~Store() = default;

    // Runs a registered operation as `actor`, after checking that the actor may run it (PermissionDenied
    // otherwise, with nothing changed); `args` is a JSON array (or null), `kwargs` a JSON object (or null).
    virtual Json call(const Actor& actor, std::string_view name, const Json& args, const Json& kwargs) = 0;

    virtual std::optional<std::string> get_setting(std::string_view key,
                                                   std::optional<std::string> fallback = std::nullopt) = 0;
    virtual void set_setting(std::string_view key, const std::optional<std::string>& value) = 0;

    // Read query with positional parameters; rows as ordered objects.
    virtual Json execute_query(std::string_view sql, const Json& params) = 0;

    virtual bool is_remote() const = 0;
};

}  // namespace orvessa
