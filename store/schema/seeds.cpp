// Default currencies, first branch, default settings and categories.
#include "store/schema/seeds.hpp"

#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::schema {
namespace {

struct CurrencySeed {
    const char* code;
    const char* name;
    const char* symbol;
    double rate;
    int is_base;
};

// Rates are the value of one unit in the base currency; the shekel is the base at first start.
const CurrencySeed kCurrencies[] = {
    {"ILS", "شيكل إسرائيلي", "₪", 1, 1},          {"USD", "دولار أمريكي", "$", 3.75, 0},
    {"JOD", "دينار أردني", "JD", 5.3, 0},          {"EUR", "يورو", "€", 4.1, 0},
    {"GBP", "جنيه إسترليني", "£", 4.8, 0},         {"SAR", "ريال سعودي", "ر.س", 1, 0},
    {"EGP", "جنيه مصري", "ج.م", 0.12, 0},          {"TRY", "ليرة تركية", "₺", 0.11, 0},
    {"AED", "درهم إماراتي", "د.إ", 1.02, 0},       {"KWD", "دينار كويتي", "د.ك", 12.2, 0},
    {"BHD", "دينار بحريني", "د.ب", 9.95, 0},       {"QAR", "ريال قطري", "ر.ق", 1.03, 0},
    {"OMR", "ريال عماني", "ر.ع", 9.75, 0},         {"DZD", "دينار جزائري", "د.ج", 0.028, 0},
    {"MAD", "درهم مغربي", "د.م", 0.37, 0},         {"LBP", "ليرة لبنانية", "ل.ل", 0.00004, 0},
    {"IQD", "دينار عراقي", "د.ع", 0.0028, 0},      {"SYP", "ليرة سورية", "ل.س", 0.0003, 0},
    {"LYD", "دينار ليبي", "د.ل", 0.78, 0},         {"TND", "دينار تونسي", "د.ت", 1.2, 0},
    {"SDG", "جنيه سوداني", "ج.س", 0.006, 0},       {"YER", "ريال يمني", "ر.ي", 0.015, 0},
    {"CNY", "يوان صيني", "¥", 0.52, 0},            {"JPY", "ين ياباني", "¥", 0.025, 0},
    {"RUB", "روبل روسي", "₽", 0.04, 0},            {"CAD", "دولار كندي", "C$", 2.8, 0},
    {"AUD", "دولار أسترالي", "A$", 2.5, 0},        {"CHF", "فرنك سويسري", "CHF", 4.3, 0},
    {"INR", "روبية هندية", "₹", 0.045, 0},         {"BRL", "ريال برازيلي", "R$", 0.75, 0},
    {"ZAR", "راند جنوب أفريقيا", "R", 0.2, 0},
};

struct SettingSeed {
    const char* key;
    const char* value;
};

const SettingSeed kSettings[] = {
    {"store_name", "أورفيسا - Orvesa"},
    {"store_phone", ""},
    {"store_address", ""},
    {"tax_rate", "16"},
    {"currency", "ILS"},
    {"currency_name", "شيكل"},
    {"printer_type", "thermal_80"},
    {"auto_backup", "1"},
    {"allow_negative_stock", "0"},
    {"whatsapp_default_country_code", "970"},
    {"pos_high_scale_mode", "1"},
    {"pos_fast_start_limit", "120"},
    {"pos_cache_limit", "12000"},
    {"pos_bg_cache_limit", "8000"},
    {"pos_bg_sync_minutes", "10"},
    {"pos_grid_render_limit", "24"},
    {"system_mode", "retail"},
    {"performance_profile", "balanced"},
    {"manager_approval_required_actions",
     "invoice_reset,period_close,base_currency_change,bank_reconciliation_post,inventory_control_adjustment,"
     "production_cancel"},
    {"gemini_enabled", "0"},
    {"gemini_api_key", ""},
    {"gemini_model", "gemini-2.5-flash"},
    {"gemini_voice_enabled", "0"},
    {"gemini_control_mode", "copilot"},
    {"gemini_critical_approval_required", "1"},
    {"gemini_critical_actions", "add_product,update_stock"},
    {"gemini_autopilot_allowed_actions", "customer_account,sales_summary"},
    {"gemini_min_confidence", "0.70"},
    {"gemini_action_history_json", "[]"},
    {"gemini_proactive_alerts", "1"},
    {"gemini_alert_interval_minutes", "10"},
    {"ecommerce_platform", "woocommerce"},
    {"ecommerce_url", ""},
    {"ecommerce_consumer_key", ""},
    {"ecommerce_consumer_secret", ""},
    {"ecommerce_sync_stock", "1"},
    {"ecommerce_auto_sync_orders", "0"},
    {"hr_working_days_per_month", "26"},
    {"hr_default_daily_hours", "8"},
    {"hr_late_grace_minutes", "10"},
    {"hr_late_penalty_multiplier", "1.0"},
    {"hr_overtime_multiplier", "1.25"},
    {"auto_open_drawer_on_cash_sale", "1"},
    {"biometric_enabled", "0"},
    {"biometric_provider", "zkteco"},
    {"biometric_ip", ""},
    {"biometric_port", "4370"},
    // The terminals' factory communication key: 0 means that no password is set.
    {"biometric_password", "0"},
    {"biometric_device_id", "1"},
    {"biometric_timeout", "8"},
};

struct CategorySeed {
    const char* name;
    const char* color;
};

const CategorySeed kCategories[] = {
    {"مشروبات", "#2196F3"},
    {"وجبات", "#4CAF50"},
    {"حلويات", "#E91E63"},
    {"مستلزمات", "#FF9800"},
};

bool table_is_empty(Connection& connection, const char* table) {
    return !connection.query_one(std::string("SELECT 1 FROM ") + table + " LIMIT 1", nullptr).has_value();
}

}  // namespace

void seed_default_currencies(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    Statement insert = connection.prepare(
        "INSERT INTO currencies (code, name, symbol, exchange_rate, is_base) "
        "SELECT ?1, ?2, ?3, ?4, ?5 WHERE NOT EXISTS (SELECT 1 FROM currencies WHERE code = ?1)");
    for (const CurrencySeed& currency : kCurrencies) {
        insert.bind_text(1, currency.code).bind_text(2, currency.name).bind_text(3, currency.symbol);
        insert.bind_double(4, currency.rate).bind_int(5, currency.is_base);
        insert.run();
    }
    transaction.commit();
}

void seed_first_branch(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    if (table_is_empty(connection, "branches"))
        connection.execute("INSERT INTO branches (name, address, phone) VALUES (?, ?, ?)",
                           Json::array({"الفرع الرئيسي", "العنوان الافتراضي", "0000000000"}));
    transaction.commit();
}

void seed_default_settings(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    for (const SettingSeed& setting : kSettings) db.seed_setting(setting.key, setting.value);
    transaction.commit();
}

void seed_default_categories(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    if (table_is_empty(connection, "categories")) {
        for (const CategorySeed& category : kCategories)
            connection.execute("INSERT INTO categories (name, color) VALUES (?, ?)",
                               Json::array({category.name, category.color}));
    }
    transaction.commit();
}

}  // namespace orvessa::schema
