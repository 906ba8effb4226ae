// How large a figure the store takes: far above any shop's amounts, far below where a double loses its cents
// or a product of two figures becomes infinite.
#pragma once

#include "store/core/errors.hpp"
#include "store/core/json.hpp"

namespace orvessa {

// The largest amount, quantity or rate taken or booked: a trillion.
inline constexpr double kLargestBusinessNumber = 1e12;

// A finite number beyond kLargestBusinessNumber, given or reached by a product or a sum.
inline UserError number_out_of_range_error() {
    return UserError("number_out_of_range", "القيمة الرقمية أكبر من المسموح", "The number is larger than the store accepts");
}

// json_number for an argument: also refuses a figure beyond kLargestBusinessNumber ("1e308" sent as text).
double argument_number(const Json& value);

}  // namespace orvessa
