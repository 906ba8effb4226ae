// The one operation registry: every public store operation, its ordered parameters, defaults and handler.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct Param {
    Param(std::string param_name) : name(std::move(param_name)) {}                    // required
    Param(const char* param_name) : name(param_name) {}                               // required
    Param(std::string param_name, Json fallback) : name(std::move(param_name)), default_value(std::move(fallback)) {}

    std::string name;
    std::optional<Json> default_value;
};

// Arguments bound to an operation's parameters, read by name with forgiving conversions
// (numbers sent as text are read as numbers, as the LAN protocol may send them).
class Args {
public:
    Args(const std::vector<Param>& params, std::vector<Json> values);

    const Json& operator[](std::string_view name) const;
    bool is_null(std::string_view name) const { return (*this)[name].is_null(); }
    std::string str(std::string_view name) const;              // null gives ""
    std::optional<std::string> opt_str(std::string_view name) const;
    double num(std::string_view name) const;                   // null or unreadable gives 0
    int64_t integer(std::string_view name) const;
    std::optional<int64_t> opt_integer(std::string_view name) const;
    bool flag(std::string_view name) const;                    // truthy as a flag

private:
    const std::vector<Param>* m_params;
    std::vector<Json> m_values;
};

using Handler = std::function<Json(Database&, const Args&)>;

struct Operation {
    std::string name;
    std::vector<Param> params;
    Handler handler;
};

class OperationRegistry {
public:
    // Throws std::logic_error on a duplicate name: every operation is registered exactly once.
    void add(std::string name, std::vector<Param> params, Handler handler);
    const Operation* find(std::string_view name) const;
    std::vector<const Operation*> all() const;  // sorted by name

    // Binds positional and named arguments as the LAN protocol sends them; throws ArgumentError.
    Args bind(const Operation& operation, const Json& args, const Json& kwargs) const;

private:
    std::map<std::string, Operation, std::less<>> m_operations;
};

// The process-wide registry, filled once with every module's operations on first use.
const OperationRegistry& operations();

// Each module adds its operations here; the list of modules lives in register_operations.cpp.
void register_all_operations(OperationRegistry& registry);

// Truthiness of a JSON value as a flag: 1, true, "1", "true" are set.
bool json_flag(const Json& value);
double json_number(const Json& value);

}  // namespace orvessa
