// Requests that many operations share word for word: a period, the active-only switch, a list's length.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/typed_request.hpp"

namespace orvessa {

// Two optional days bounding what a list or a report reads; a request may add its own fields after `bounds()`.
struct OptionalPeriod {
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    static auto bounds() {
        return std::tuple{field("start_date", &OptionalPeriod::start_date, nullptr),
                          field("end_date", &OptionalPeriod::end_date, nullptr)};
    }
    static auto fields() { return bounds(); }
};

struct RequiredPeriod {
    std::string start_date;
    std::string end_date;
    static auto fields() {
        return std::tuple{field("start_date", &RequiredPeriod::start_date), field("end_date", &RequiredPeriod::end_date)};
    }
};

struct ActiveOnly {
    bool active_only = true;
    static auto fields() { return std::tuple{field("active_only", &ActiveOnly::active_only, true)}; }
};

// How many rows a list shows, with the default of its operation.
template <int Default>
struct Limit {
    int64_t limit = Default;
    static auto fields() { return std::tuple{field("limit", &Limit::limit, Default)}; }
};

}  // namespace orvessa
