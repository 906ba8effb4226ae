// SQL fragments shared by the analyses: which invoices count as sales, day bounds on the local date.
#pragma once
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa::analytics {

// A posted sale (alias i); the trend analyses read "completed" invoices instead.
inline constexpr const char* kPostedSale = "i.invoice_type = 'sale' AND i.status <> 'draft' AND i.is_posted = 1";
inline constexpr const char* kCompletedSale = "i.status = 'completed'";
// An amount in the base currency: a missing rate counts as 1.
inline std::string base(const std::string& column, const std::string& alias = "i") {
    return column + " * COALESCE(" + alias + ".exchange_rate, 1)";
}
// Inclusive day bounds on the local date of `alias.created_at`, bound to the given parameter numbers.
inline std::string local_day_between(const std::string& alias, int start_param, int end_param) {
    std::string day = "DATE(" + alias + ".created_at, 'localtime')";
    std::string start = "?" + std::to_string(start_param);
    std::string end = "?" + std::to_string(end_param);
    return "(" + start + " IS NULL OR " + day + " >= " + start + ") AND (" + end + " IS NULL OR " + day + " <= " + end + ")";
}
inline Json day_or_null(const std::optional<std::string>& day) {
    return day && !day->empty() ? Json(day->substr(0, 10)) : Json(nullptr);
}
// The local date `days` days before today on the store's clock.
std::string days_before_today(int days);

}  // namespace orvessa::analytics
