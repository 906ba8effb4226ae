// The assistant's settings, read afresh on every call (they live in the store's settings table).
#pragma once
#include <set>
#include <string>

namespace orvessa {
class Store;
}

namespace orvessa::ai {

struct AssistantSettings {
    bool enabled = false;
    std::string api_key;
    std::string model = "gemini-1.5-flash";
    std::string mode = "copilot";  // "copilot" or "autopilot"
    std::set<std::string> critical_actions;
    bool critical_approval_required = true;
    std::set<std::string> autopilot_allowed;
    double min_confidence = 0.7;
    std::string language = "ar";
    std::string currency = "ILS";
    // Where the model answers: the public API by default, or a server of the shop's own.
    std::string base_url;
    std::string api_format = "generate_content";  // or "chat_completions"

    static AssistantSettings read(Store& store);
    bool arabic() const { return language == "ar"; }
};

// The public API's address, used when neither the setting nor ORVESSA_GEMINI_URL names another.
inline constexpr const char* kDefaultModelBaseUrl = "https://generativelanguage.googleapis.com";

// "1", "true", "yes", "on" in any case.
bool setting_flag(const std::string& value);
// Comma-separated names, trimmed and lower-cased.
std::set<std::string> setting_list(const std::string& value);

}  // namespace orvessa::ai
