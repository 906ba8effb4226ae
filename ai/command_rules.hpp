// Requests recognised on this machine without any model: the keyword rules and the two local parsers
// (a new category, a new product).
#pragma once
#include <optional>
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa::ai {

// The first keyword rule whose keyword occurs in the text (an "undo" only as the whole text): an action
// request with fixed arguments, confidence and replies, `raw` being the text.
std::optional<Json> match_keyword_rule(std::string_view text);

// "add category: drinks" and the like; nothing when the text names a product field (price, barcode...).
std::optional<Json> parse_category_request(std::string_view text);
// "add product coffee price 12 barcode 123" and the like.
std::optional<Json> parse_product_request(std::string_view text);
// The category parser, then the product parser.
std::optional<Json> parse_locally(std::string_view text);

}  // namespace orvessa::ai
