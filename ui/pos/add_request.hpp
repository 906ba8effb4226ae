// How an add to the cart was asked for; the add pipeline's dialogs ask again with what they learnt.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

namespace orvessa::ui::pos {

struct AddRequest {
    Json product;  // a product record, or an id (number or digit text)
    double quantity = 1;
    bool weighted = false;
    std::optional<int64_t> variant_id;
    std::optional<std::string> variant_name;
    std::optional<double> manual_price;
    bool confirmed = false;  // past the out-of-stock alternatives
};

}  // namespace orvessa::ui::pos
