// Conversions between optional C++ values and JSON row values, for the accounting .cpp files only.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/core/json.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa::accounting {

template <typename T>
Json opt_json(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// An id read from a row or an argument: null, "", 0 and unreadable text count as none.
inline std::optional<int64_t> json_id(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number_integer()) {
        int64_t id = value.get<int64_t>();
        return id == 0 ? std::nullopt : std::optional<int64_t>(id);
    }
    double number = json_number(value);
    if (number == 0) return std::nullopt;
    return static_cast<int64_t>(number);
}

inline std::string json_text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    return value.dump();
}

// A field of a row map, null when the row lacks it.
inline const Json& field(const Json& row, const char* name) {
    static const Json null_value;
    if (!row.is_object()) return null_value;
    auto found = row.find(name);
    return found == row.end() ? null_value : *found;
}

}  // namespace orvessa::accounting
