// Finding the category, product or supplier a request names, forgiving Arabic spelling variants
// (hamza forms, taa marbuta, alef maqsura, diacritics) and small typos (similarity of at least 0.72).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa::ai {

struct ActionContext;

inline constexpr double kNameSimilarity = 0.72;

// The category's id; 1 (the general category) when the name is empty or matches none.
int64_t find_category_id(const ActionContext& context, const std::string& name);
// The product's row, or null.
Json find_product(const ActionContext& context, const std::string& reference);
// The supplier's row, or null.
Json find_supplier(const ActionContext& context, const std::string& name);

// The best of `rows` for a name: the first whose normalised name equals, contains or is contained in the
// normalised needle, else the most similar at or above the threshold; null when none.
Json best_name_match(const Json& rows, const std::string& name, bool exact_first);

}  // namespace orvessa::ai
