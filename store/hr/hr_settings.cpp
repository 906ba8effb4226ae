#include "store/hr/hr_settings.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "store/core/database.hpp"
#include "store/core/text.hpp"

namespace orvessa::hr {

double setting_number(Database& db, std::string_view key, double fallback) {
    std::string text = trim_text(db.get_setting(key).value_or(""));
    if (text.empty()) return fallback;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return fallback;
    return value;
}

}  // namespace orvessa::hr
