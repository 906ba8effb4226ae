// Reading the assistant's settings.
#include "ai/assistant_settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "ai/assistant_text.hpp"
#include "store/core/store.hpp"
#include "store/core/text.hpp"

namespace orvessa::ai {

// Turns the store's text settings into a typed AssistantSettings. read() fetches its keys through
// one local helper that supplies a default, then cleans the text: flags go through setting_flag,
// action names through setting_list, and free text is trimmed. Settings with two legal values fall
// back to one of them on unknown text, so callers can compare them directly. Flag text outside the
// four accepted words counts as false.
bool setting_flag(const std::string& value) {
    std::string v = ascii_lower(trim_text(value));
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

std::set<std::string> setting_list(const std::string& value) {
    std::set<std::string> items;
    std::stringstream list(value);
    std::string item;
    while (std::getline(list, item, ',')) {
        item = ascii_lower(trim_text(item));
        // Blank entries are dropped and the set removes repeats, so "a, ,A" gives just "a".
        if (!item.empty()) items.insert(item);
    }
    return items;
}

AssistantSettings AssistantSettings::read(Store& store) {
    auto get = [&](const char* key, const char* fallback) {
        return store.get_setting(key, std::string(fallback)).value_or(fallback);
    };
    AssistantSettings s;
    s.enabled = setting_flag(get("gemini_enabled", "0"));
    s.api_key = trim_text(get("gemini_api_key", ""));
    s.model = trim_text(get("gemini_model", "gemini-1.5-flash"));
    if (s.model.empty()) s.model = "gemini-1.5-flash";
    s.mode = ascii_lower(trim_text(get("gemini_control_mode", "copilot"))) == "autopilot" ? "autopilot" : "copilot";
    s.critical_actions = setting_list(get("gemini_critical_actions", "add_product,update_stock"));
    s.critical_approval_required = setting_flag(get("gemini_critical_approval_required", "1"));
    s.autopilot_allowed = setting_list(get("gemini_autopilot_allowed_actions", "customer_account,sales_summary"));
    std::string threshold = trim_text(get("gemini_min_confidence", "0.70"));
    double confidence = threshold.empty() ? 0.7 : parse_decimal(threshold);
    // parse_decimal returns 0 for a typed zero and for unreadable text alike. A character other
    // than 0, point or comma tells them apart: "0,00" stays 0, while "high" becomes 0.7.
    if (confidence == 0 && threshold.find_first_not_of("0.,") != std::string::npos) confidence = 0.7;  // unreadable
    // Out-of-range numbers are pulled to the nearest end, so "70" ends as 1.0.
    s.min_confidence = std::clamp(confidence, 0.0, 1.0);
    s.language = trim_text(get("language", "ar"));
    s.currency = ascii_upper(trim_text(get("currency", "ILS")));
    if (s.currency.empty()) s.currency = "ILS";
    const char* from_environment = std::getenv("ORVESSA_GEMINI_URL");
    // A non-empty environment variable wins over the stored setting.
    s.base_url = from_environment && *from_environment ? from_environment : trim_text(get("gemini_base_url", kDefaultModelBaseUrl));
    if (s.base_url.empty()) s.base_url = kDefaultModelBaseUrl;
    while (!s.base_url.empty() && s.base_url.back() == '/') s.base_url.pop_back();
    s.api_format = ascii_lower(trim_text(get("gemini_api_format", "generate_content"))) == "chat_completions"
                       ? "chat_completions"
                       : "generate_content";
    return s;
}

}  // namespace orvessa::ai
