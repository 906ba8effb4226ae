// Registry storage, argument binding and the forgiving readers of bound arguments.
#include "store/core/operation_registry.hpp"

#include <algorithm>
#include <stdexcept>

#include "store/core/errors.hpp"

namespace orvessa {

bool json_flag(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        return text == "1" || text == "true" || text == "True";
    }
    return false;
}

double json_number(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_string()) {
        try {
            size_t used = 0;
            double parsed = std::stod(value.get<std::string>(), &used);
            return parsed;
        } catch (...) {
            return 0.0;
        }
    }
    return 0.0;
}

Args::Args(const std::vector<Param>& params, std::vector<Json> values) : m_params(&params), m_values(std::move(values)) {}

const Json& Args::operator[](std::string_view name) const {
    for (size_t i = 0; i < m_params->size(); ++i)
        if ((*m_params)[i].name == name) return m_values[i];
    throw std::logic_error("no parameter named " + std::string(name));
}

std::string Args::str(std::string_view name) const {
    const Json& value = (*this)[name];
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    return value.dump();
}

std::optional<std::string> Args::opt_str(std::string_view name) const {
    if (is_null(name)) return std::nullopt;
    return str(name);
}

double Args::num(std::string_view name) const { return json_number((*this)[name]); }

int64_t Args::integer(std::string_view name) const {
    const Json& value = (*this)[name];
    if (value.is_number_integer()) return value.get<int64_t>();
    return static_cast<int64_t>(json_number(value));
}

std::optional<int64_t> Args::opt_integer(std::string_view name) const {
    const Json& value = (*this)[name];
    if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) return std::nullopt;
    return integer(name);
}

bool Args::flag(std::string_view name) const { return json_flag((*this)[name]); }

void OperationRegistry::add(std::string name, std::vector<Param> params, Handler handler) {
    if (m_operations.count(name)) throw std::logic_error("operation registered twice: " + name);
    Operation operation{name, std::move(params), std::move(handler)};
    m_operations.emplace(std::move(name), std::move(operation));
}

const Operation* OperationRegistry::find(std::string_view name) const {
    auto found = m_operations.find(name);
    return found == m_operations.end() ? nullptr : &found->second;
}

std::vector<const Operation*> OperationRegistry::all() const {
    std::vector<const Operation*> result;
    for (const auto& [name, operation] : m_operations) result.push_back(&operation);
    return result;
}

Args OperationRegistry::bind(const Operation& operation, const Json& args, const Json& kwargs) const {
    const auto& params = operation.params;
    if (!args.is_null() && !args.is_array()) throw ArgumentError("positional arguments must be a JSON array");
    if (!kwargs.is_null() && !kwargs.is_object()) throw ArgumentError("named arguments must be a JSON object");

    std::vector<std::optional<Json>> bound(params.size());
    size_t positional = args.is_array() ? args.size() : 0;
    if (positional > params.size())
        throw ArgumentError(operation.name + " takes " + std::to_string(params.size()) + " arguments but " +
                            std::to_string(positional) + " were given");
    for (size_t i = 0; i < positional; ++i) bound[i] = args[i];

    if (kwargs.is_object()) {
        for (const auto& [key, value] : kwargs.items()) {
            auto at = std::find_if(params.begin(), params.end(), [&](const Param& p) { return p.name == key; });
            if (at == params.end())
                throw ArgumentError(operation.name + " got an unexpected argument '" + key + "'");
            size_t index = static_cast<size_t>(at - params.begin());
            if (bound[index]) throw ArgumentError(operation.name + " got multiple values for argument '" + key + "'");
            bound[index] = value;
        }
    }

    std::vector<Json> values;
    values.reserve(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        if (bound[i]) {
            values.push_back(std::move(*bound[i]));
        } else if (params[i].default_value) {
            values.push_back(*params[i].default_value);
        } else {
            throw ArgumentError(operation.name + " is missing the argument '" + params[i].name + "'");
        }
    }
    return Args(params, std::move(values));
}

const OperationRegistry& operations() {
    static const OperationRegistry registry = [] {
        OperationRegistry filled;
        register_all_operations(filled);
        return filled;
    }();
    return registry;
}

}  // namespace orvessa
