// Arabic for printers that print left to right without shaping: presentation forms in visual order.
#pragma once
#include <string>
#include <string_view>

namespace orvessa::devices {

// A line holding Arabic (U+0600..U+06FF) comes back shaped into presentation forms and reordered into
// visual order (paragraph direction from its first strong character); other lines pass unchanged.
std::string shape_for_printer(std::string_view utf8_line);

}  // namespace orvessa::devices
