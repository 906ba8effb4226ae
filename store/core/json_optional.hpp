// Optional C++ values at the JSON boundary: an empty optional is a JSON null.
#pragma once
#include <optional>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

namespace orvessa {

template <typename T>
Json optional_json(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace orvessa
