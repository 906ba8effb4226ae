// Rules of the settings screen's keys, and the operations that read and save them in one go.
#include "store/system/store_settings.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/settings_operations.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/core/typed_request.hpp"
#include "store/pricing/currencies_table.hpp"

namespace orvessa {
namespace {

enum class Rule {
    Text,         // stored as typed
    Trimmed,      // surrounding spaces dropped
    Flag,         // "1" or "0"
    Number,       // a finite number of at least 0; empty gives the default
    Whole,        // a whole number of at least 1; empty gives the default
    TaxRate,      // a number, not a number gives 0; stored with its fraction (16 -> "16.0")
    Digits,       // only the digits of the field; none gives the default
    Choice,       // one of the listed words (lower-cased); empty gives the default
    Interval,     // a whole number of minutes of at least 1; anything else gives the default
};

struct KeyRule {
    const char* key;
    const char* fallback;
    Rule rule;
    std::vector<const char*> choices = {};
};

// Every key of the screen's cards (store, printing, loyalty, assistant, peripherals, backup policy).
const std::vector<KeyRule>& key_rules() {
    static const std::vector<KeyRule> rules = {
        {"store_name", "", Rule::Text},
        {"store_phone", "", Rule::Text},
        {"store_address", "", Rule::Text},
        {"store_footer", "شكراً لزيارتكم!", Rule::Text},
        {"tax_rate", "16", Rule::TaxRate},
        {"whatsapp_default_country_code", "970", Rule::Digits},
        {"customer_display_enabled", "0", Rule::Flag},
        {"allow_negative_stock", "0", Rule::Flag},
        {"hr_working_days_per_month", "26", Rule::Number},
        {"hr_late_grace_minutes", "10", Rule::Number},
        {"hr_late_penalty_multiplier", "1.0", Rule::Number},
        {"hr_overtime_multiplier", "1.25", Rule::Number},
        {"performance_profile", "balanced", Rule::Choice, {"balanced", "fast", "ultra"}},
        {"pos_high_scale_mode", "1", Rule::Flag},
        {"system_mode", "retail", Rule::Choice, {"retail"}},
        {"printer_type", "thermal_80", Rule::Choice, {"thermal_80", "thermal_58", "a4", "network"}},
        {"printer_ip", "", Rule::Trimmed},
        {"loyalty_enabled", "0", Rule::Flag},
        {"loyalty_ratio", "1", Rule::Number},
        {"loyalty_point_value", "0.1", Rule::Number},
        {"gemini_enabled", "0", Rule::Flag},
        {"gemini_voice_enabled", "0", Rule::Flag},
        {"gemini_critical_approval_required", "1", Rule::Flag},
        {"gemini_proactive_alerts", "1", Rule::Flag},
        {"gemini_control_mode", "copilot", Rule::Choice, {"copilot", "autopilot"}},
        {"gemini_alert_interval_minutes", "10", Rule::Interval},
        {"gemini_model", "gemini-2.5-flash", Rule::Trimmed},
        {"gemini_api_key", "", Rule::Trimmed},
        {"drawer_enabled", "0", Rule::Flag},
        {"drawer_port", "", Rule::Trimmed},
        {"drawer_type", "epson", Rule::Choice, {"epson", "star", "bixolon", "generic"}},
        {"auto_open_drawer_on_cash_sale", "1", Rule::Flag},
        {"scale_enabled", "0", Rule::Flag},
        {"scale_port", "", Rule::Trimmed},
        {"scale_protocol", "generic", Rule::Choice, {"generic", "cas", "toledo", "digi"}},
        {"biometric_enabled", "0", Rule::Flag},
        {"biometric_provider", "zkteco", Rule::Choice, {"zkteco"}},
        {"biometric_ip", "", Rule::Trimmed},
        {"biometric_port", "4370", Rule::Whole},
        {"biometric_password", "0", Rule::Digits},
        {"biometric_device_id", "1", Rule::Whole},
        {"biometric_timeout", "8", Rule::Whole},
        {"auto_backup_interval", "daily", Rule::Choice, {"disabled", "daily", "weekly", "startup", "on_close"}},
    };
    return rules;
}

const KeyRule* find_rule(std::string_view key) {
    for (const KeyRule& rule : key_rules())
        if (key == rule.key) return &rule;
    return nullptr;
}

std::optional<double> read_number(const std::string& text) {
    std::string trimmed = trim_text(text);
    if (trimmed.empty()) return std::nullopt;
    if (trimmed.front() == '+') trimmed.erase(0, 1);
    double value = 0;
    auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

[[noreturn]] void refuse(std::string_view key, const std::string& typed) {
    throw UserError("invalid_setting", "قيمة غير صالحة للإعداد " + std::string(key) + ": " + typed,
                    "Invalid value for setting " + std::string(key) + ": " + typed);
}

std::string typed_text(const Json& typed) {
    if (typed.is_null()) return "";
    if (typed.is_boolean()) return typed.get<bool>() ? "1" : "0";
    return value_text(typed);
}

std::string stored_number(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e15) return std::to_string(static_cast<int64_t>(value));
    return float_text(value);
}

}  // namespace

std::string float_text(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

std::optional<std::string> store_setting_default(std::string_view key) {
    const KeyRule* rule = find_rule(key);
    if (!rule) return std::nullopt;
    return std::string(rule->fallback);
}

std::string normalize_store_setting(std::string_view key, const Json& typed) {
    const KeyRule* rule = find_rule(key);
    if (!rule) throw UserError("unknown_setting", "إعداد غير معروف: " + std::string(key), "Unknown setting: " + std::string(key));
    const std::string text = typed_text(typed);
    const std::string trimmed = trim_text(text);
    switch (rule->rule) {
        case Rule::Text:
            return text;
        case Rule::Trimmed:
            return trimmed.empty() ? std::string(rule->fallback) : trimmed;
        case Rule::Flag: {
            std::string word = ascii_lower(trimmed);
            if (word == "1" || word == "true" || word == "on") return "1";
            if (word == "0" || word == "false" || word == "off" || word.empty()) return "0";
            refuse(key, text);
        }
        case Rule::Number: {
            if (trimmed.empty()) return rule->fallback;
            auto value = read_number(trimmed);
            if (!value || *value < 0) refuse(key, text);
            return stored_number(*value);
        }
        case Rule::Whole: {
            if (trimmed.empty()) return rule->fallback;
            auto value = read_number(trimmed);
            if (!value || *value < 1 || *value != std::floor(*value) || *value > 1e9) refuse(key, text);
            return std::to_string(static_cast<int64_t>(*value));
        }
        case Rule::TaxRate: {
            auto value = read_number(trimmed);
            if (value && (*value < 0 || *value > 100))
                throw UserError("invalid_tax_rate", "نسبة الضريبة يجب أن تكون بين 0 و 100",
                                "The tax rate must be between 0 and 100");
            return float_text(value.value_or(0.0));
        }
        case Rule::Digits: {
            std::string digits;
            for (char c : text)
                if (c >= '0' && c <= '9') digits += c;
            return digits.empty() ? std::string(rule->fallback) : digits;
        }
        case Rule::Choice: {
            std::string word = ascii_lower(trimmed);
            if (word.empty()) return rule->fallback;
            for (const char* choice : rule->choices)
                if (word == choice) return word;
            refuse(key, text);
        }
        case Rule::Interval: {
            auto value = read_number(trimmed);
            if (!value || *value < 1 || *value != std::floor(*value) || *value > 1e6) return rule->fallback;
            return std::to_string(static_cast<int64_t>(*value));
        }
    }
    return text;
}

namespace {

bool may_manage_users(Database& db, const Args& args) {
    try {
        require_access(db, args, Access::needs("users_manage"), "users_manage");
        return true;
    } catch (const PermissionDenied&) {
        return false;
    }
}

struct SettingsRead {
    Json keys;  // a list of keys; all of them when absent
    static auto fields() { return std::tuple{field("keys", &SettingsRead::keys, nullptr)}; }
};

struct SettingsWrite {
    Json values;  // key -> what the user typed
    static auto fields() { return std::tuple{field("values", &SettingsWrite::values)}; }
};

struct CurrencyChange {
    std::string code;
    std::optional<std::string> approval_token;
    static auto fields() {
        return std::tuple{field("code", &CurrencyChange::code), field("approval_token", &CurrencyChange::approval_token, nullptr)};
    }
};

// Guarded keys (credentials, addresses of devices that hold staff data) are left out for other users.
Json read_settings(Database& db, const SettingsRead& q, const Args& args) {
    std::vector<std::string> keys;
    if (q.keys.is_array()) {
        for (const Json& key : q.keys)
            if (key.is_string()) keys.push_back(key.get<std::string>());
    } else {
        for (const KeyRule& rule : key_rules()) keys.push_back(rule.key);
    }
    bool guarded_allowed = may_manage_users(db, args);
    Json out = Json::object();
    for (const std::string& key : keys) {
        if (is_guarded_setting(key) && !guarded_allowed) continue;
        auto fallback = store_setting_default(key);
        auto value = db.get_setting(key, fallback.value_or(""));
        out[key] = value.value_or(fallback.value_or(""));
    }
    return out;
}

// All keys are checked before any is written, and written in one transaction: a save is whole or nothing.
Json save_settings(Database& db, const SettingsWrite& q, const Args& args) {
    if (!q.values.is_object())
        throw UserError("invalid_settings", "الإعدادات المرسلة غير صالحة", "The settings sent are not valid");
    std::vector<std::pair<std::string, std::string>> stored;
    for (const auto& [key, typed] : q.values.items()) {
        if (is_guarded_setting(key)) require_access(db, args, Access::needs("users_manage"), key);
        stored.emplace_back(key, normalize_store_setting(key, typed));
    }
    WriteTransaction transaction(db.get_connection());
    for (const auto& [key, value] : stored) db.set_setting(key, value);
    transaction.commit();
    Json out = Json::object();
    for (const auto& [key, value] : stored) out[key] = value;
    return out;
}

// The display currency is the base currency: the base changes first (under its approval), then the setting.
Json change_currency(Database& db, const CurrencyChange& q) {
    std::string code = ascii_upper(trim_text(q.code));
    WriteTransaction transaction(db.get_connection());
    auto base = db.get_connection().scalar("SELECT code FROM currencies WHERE is_base = 1 LIMIT 1", Json::array());
    bool already_base = base && base->is_string() && base->get<std::string>() == code;
    if (!already_base) {
        auto known = db.get_connection().scalar("SELECT 1 FROM currencies WHERE code = ? AND is_active = 1", Json::array({code}));
        if (!known) throw UserError("unknown_currency", "العملة غير موجودة: " + code, "Unknown currency: " + code);
        if (!set_base_currency(db, code, q.approval_token))
            throw UserError("unknown_currency", "العملة غير موجودة: " + code, "Unknown currency: " + code);
    }
    db.set_setting("currency", code);
    transaction.commit();
    return Json{{"ok", true}, {"currency", code}, {"base_changed", !already_base}};
}

}  // namespace

void register_store_settings_operations(OperationRegistry& r) {
    r.add<SettingsRead>({"get_store_settings", Access::needs("settings_access")}, read_settings);
    r.add<SettingsWrite>({"save_store_settings", Access::needs("settings_access")}, save_settings);
    r.add<CurrencyChange>({"change_store_currency", Access::needs("settings_access")}, change_currency);
}

}  // namespace orvessa
