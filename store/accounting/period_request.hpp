// The optional date bounds many accounting reads take, as one typed request.
#pragma once
#include <optional>
#include <string>
#include <tuple>

#include "store/core/typed_request.hpp"

namespace orvessa {

struct OptionalPeriod {
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    static auto fields() {
        return std::tuple{field("start_date", &OptionalPeriod::start_date, nullptr),
                          field("end_date", &OptionalPeriod::end_date, nullptr)};
    }
};

}  // namespace orvessa
