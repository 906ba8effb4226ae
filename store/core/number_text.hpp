// Numbers as they appear inside messages: the shortest text that reads back as the same value.
#pragma once
#include <string>

namespace orvessa {

// 40 gives "40.0", 12.5 gives "12.5", 0.1 gives "0.1": what a user typed, never 0.10000000000000001.
std::string amount_text(double value);

}  // namespace orvessa
