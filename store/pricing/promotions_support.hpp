// Shared pieces of the promotion files: what counts as a bundle, and "active today" in SQL.
#pragma once
#include <string>

namespace orvessa::commerce {

bool is_bundle_type(const std::string& discount_type);  // "bundle_2", any case, blanks ignored
// "percentage", "percent", anything with "%" or "نسبة", any case, blanks ignored: the POS reads these as percents.
bool is_percentage_type(const std::string& discount_type);
// Active, not a bundle or a bundle as asked, and dated to include the date bound as ?1 (both ends included).
std::string active_today_sql(const char* alias);
std::string not_bundle_sql(const char* alias);

}  // namespace orvessa::commerce
