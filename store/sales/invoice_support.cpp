// Small shared pieces of the invoice engine: statuses, business dates, value conversions, after-commit work.
#include <ctime>
#include <nlohmann/json.hpp>

#include "store/controls/live_audit.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/sales/invoice_internal.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/money.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::sales {

std::string invoice_status(bool posted, double total, double paid) {
    if (!posted) return "draft";
    return total - paid > kMoneyTolerance ? "pending" : "completed";
}

std::string local_midnight_utc(const std::string& date, int day_offset) {
    std::tm local{};
    local.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    local.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    local.tm_mday = std::stoi(date.substr(8, 2)) + day_offset;
    local.tm_isdst = -1;
    std::time_t moment = std::mktime(&local);
    return format_utc(std::chrono::system_clock::from_time_t(moment), "%Y-%m-%d %H:%M:%S");
}

bool is_day(const std::optional<std::string>& text) { return text && text->size() >= 10; }

const Json& member(const Json& map, const char* name) {
    static const Json none;
    if (!map.is_object()) return none;
    auto found = map.find(name);
    return found == map.end() ? none : *found;
}

std::optional<int64_t> opt_id(const Json& value) { return commerce::positive_id(value); }

}  // namespace orvessa::sales
