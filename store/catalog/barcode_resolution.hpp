// Barcode resolution internals shared with the index set-up and the plan tests.
#pragma once
#include <string>
#include <vector>

namespace orvessa::commerce {

// The codes tried for one scanned text, in order, without repeats (empty for a blank scan).
std::vector<std::string> barcode_candidates(const std::string& scanned);

// The three stage queries; each takes ?1 = the candidate and ?2 = the candidate without leading zeros.
const std::string& product_stage_sql();
const std::string& unit_stage_sql();
const std::string& variant_stage_sql();

}  // namespace orvessa::commerce
