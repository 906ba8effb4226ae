// The menu table and its filters: permission by role, workstation flags, configuration switches.
#include "ui/shell/menu.hpp"

#include <QKeySequence>
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "i18n/language.hpp"
#include "store/core/store.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

// Holds the menu table and decides which part of it a user sees. build_menu() walks the table in
// order and passes each section through three filters: the switch read by section_enabled(), the
// role's permission and the workstation flag. The same table gives section_title() most of its
// names, while section_for_shortcut() returns bare keys that the caller still has to check against
// the user's menu. Missing settings and missing flags leave a section visible, but a permission
// must be granted outright.
const std::vector<MenuEntry>& menu_table() {
    // A field that does not apply must be an empty string, not null, since the filters read its
    // first character. The table is built once and not changed afterwards, so pointers to its
    // entries stay valid for the whole run.
    static const std::vector<MenuEntry> table = {
        {"", "المبيعات", "Sales", "", "", ""},
        {"dashboard", "لوحة التحكم", "Dashboard", "", "can_reports", "🏠"},
        {"pos", "نقطة البيع", "Point of Sale", "pos_access", "can_pos", "🛒"},
        {"quick_orders", "الطلبيات السريعة", "Quick Orders", "pos_access", "can_pos", "⚡"},
        {"quotations", "عروض الأسعار", "Quotations", "pos_access", "", "📝"},
        {"orders", "تتبع الطلبات", "Order Tracking", "pos_access", "", "🚚"},
        {"returns", "المرتجعات", "Returns", "pos_access", "", "↩"},
        {"cash_drawer", "الدرج النقدي", "Cash Drawer", "pos_access", "", "💵"},
        {"", "المخزون والمنتجات", "Inventory & Products", "", "", ""},
        {"products", "المنتجات", "Products", "products_view", "can_inventory", "📦"},
        {"categories", "الأصناف", "Categories", "products_view", "can_inventory", "🏷"},
        {"inventory", "المخزون", "Inventory", "inventory_view", "can_inventory", "🏬"},
        {"production", "التصنيع والإنتاج", "Production", "inventory_adjust", "", "🏭"},
        {"stock_adjustments", "تسويات المخزون", "Stock Adjustments", "inventory_adjust", "", "⚖"},
        {"transfers", "تحويلات المخازن", "Warehouse Transfers", "inventory_adjust", "", "🔁"},
        {"purchases", "المشتريات", "Purchases", "inventory_adjust", "can_inventory", "🧾"},
        {"expiry", "تواريخ الصلاحية", "Expiry", "inventory_view", "can_inventory", "⏳"},
        {"", "العملاء والموردين", "Customers & Suppliers", "", "", ""},
        {"customers", "العملاء", "Customers", "customers_view", "", "👥"},
        {"suppliers", "الموردين", "Suppliers", "suppliers_view", "", "🚛"},
        {"debts", "الذمم المدينة", "Receivables", "customers_view", "", "💳"},
        {"", "الموارد البشرية", "Human Resources", "", "", ""},
        {"hr_dashboard", "لوحة التحليلات", "HR Dashboard", "hr_view", "can_hr", "📊"},
        {"employees", "الموظفين", "Employees", "hr_view", "can_hr", "🧑"},
        {"attendance", "الحضور والانصراف", "Attendance", "hr_view", "can_hr", "🕘"},
        {"payroll", "الرواتب والأجور", "Payroll", "hr_manage", "can_hr", "💰"},
        {"loans", "السلف والقروض", "Loans", "hr_manage", "can_hr", "🤝"},
        {"", "المحاسبة والمالية", "Accounting & Finance", "", "", ""},
        {"journal", "القيود اليومية", "Journal Entries", "accounting_view", "", "📒"},
        {"trial_balance", "ميزان المراجعة", "Trial Balance", "accounting_view", "", "⚖"},
        {"general_ledger", "دفتر الأستاذ العام", "General Ledger", "accounting_view", "", "📚"},
        {"income_statement", "قائمة الدخل", "Income Statement", "accounting_view", "", "📈"},
        {"balance_sheet", "الميزانية العمومية", "Balance Sheet", "accounting_view", "", "🏛"},
        {"accounting_ai", "المحاسب الذكي", "Accounting AI", "accounting_ai_view", "", "🤖"},
        {"checks", "محفظة الشيكات", "Checks Portfolio", "accounting_view", "", "🧾"},
        {"", "التقارير والإعدادات", "Reports & Settings", "", "", ""},
        {"reports", "التقارير", "Reports", "reports_view", "can_reports", "📑"},
        {"ai_reports", "عين أورفيسا", "Orvessa Eye", "ai_reports_view", "can_reports", "👁"},
        {"gemini_assistant", "مساعد Gemini", "Gemini Assistant", "ai_reports_view", "", "✨"},
        {"audit", "سجل التدقيق", "Audit Log", "users_manage", "", "🔍"},
        {"approvals", "موافقات المدير", "Manager Approvals", "manager_approve_risky_actions", "", "✅"},
        {"promotions", "العروض", "Promotions", "promotions_manage", "", "🎁"},
        {"ecommerce", "المتجر الإلكتروني", "E-commerce", "settings_access", "", "🌐"},
        {"settings", "الإعدادات", "Settings", "settings_access", "can_settings", "⚙"},
        {"tutorial", "مركز المساعدة", "Help Center", "pos_access", "", "❓"},
        {"about", "من نحن", "About Us", "", "", "ℹ"},
    };
    return table;
}

// Headers are skipped, since an empty key would otherwise match the first of them, Sales. An
// unknown key gives null.
const MenuEntry* find_menu_entry(std::string_view key) {
    for (const MenuEntry& entry : menu_table())
        if (*entry.key && key == entry.key) return &entry;
    return nullptr;
}

// The match is exact. Navigator shows a section listed here again through on_reopen() instead of
// rebuilding it, so its screen has to refresh itself there.
bool is_cacheable_section(std::string_view key) {
    static const char* cached[] = {"quick_orders", "gemini_assistant", "products", "dashboard", "purchases", "settings",
                                   "inventory",    "reports",          "accounting_ai", "pos", "promotions"};
    return std::any_of(std::begin(cached), std::end(cached), [&](const char* name) { return key == name; });
}

// The dashboard, about and tutorial sections cannot be switched off. A setting that is absent or
// cannot be read leaves its section on. The comparison ignores case but does not trim: "Yes"
// becomes "yes" and passes, while "0" or "yes" with a trailing space turns the section off.
bool section_enabled(Store& db, std::string_view key) {
    if (key.empty() || key == "dashboard" || key == "about" || key == "tutorial") return true;
    try {
        auto value = db.get_setting("remote_section_" + std::string(key) + "_enabled");
        if (!value) return true;
        std::string lowered = *value;
        // tolower() needs a value in the unsigned char range, and a plain char may be negative for
        // non-ASCII bytes.
        std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
        return lowered == "1" || lowered == "yes" || lowered == "enabled" || lowered == "on" || lowered == "true";
    } catch (const std::exception&) {
        return true;
    }
}

// Looks in the fixed list first, then in the table, and falls back to the key itself. In Arabic,
// transfers still gives "Warehouse Transfers" while orders gives its Arabic name; in English,
// orders gives "Order Tracking".
std::string section_title(std::string_view key) {
    // These titles stay in English in both languages; their menu entries are translated.
    static const std::pair<const char*, const char*> fixed[] = {
        {"audit", "Audit Log"},         {"cash_drawer", "Cash Drawer"},
        {"transfers", "Warehouse Transfers"}, {"quotations", "Quotations"},
        {"stock_adjustments", "Stock Adjustments"}, {"ecommerce", "E-commerce"}};
    for (const auto& [section, title] : fixed)
        if (key == section) return title;
    const MenuEntry* entry = find_menu_entry(key);
    if (!entry) return std::string(key);
    return i18n::is_english() ? entry->english : entry->arabic;
}

namespace {
// Only an explicit zero or false hides a section. With can_pos at 0, pos and quick_orders go; with
// can_pos null, absent or a string they stay, and without a device row no section is hidden by its
// flag.
bool device_allows(const Json& device, const char* flag) {
    if (!*flag || !device.is_object()) return true;
    auto it = device.find(flag);
    if (it == device.end() || it->is_null()) return true;
    // Numbers are read apart from booleans because get<bool>() throws on a JSON number.
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_boolean()) return it->get<bool>();
    return true;
}
}  // namespace

std::vector<const MenuEntry*> build_menu(Store& db, const CurrentUser* user, const Json& device, bool collapsed) {
    // No user, or a user without a role, is checked as a cashier.
    std::string role = user && !user->role.empty() ? user->role : "cashier";
    // Admins and users with via_code set skip the workstation flags only; the switch and the
    // permission check still apply to them.
    bool device_bypass = user && (user->role == "admin" || user->via_code);
    Actor actor = user ? Actor::user(user->id, user->username) : Actor::anonymous();
    std::vector<const MenuEntry*> menu;
    for (const MenuEntry& entry : menu_table()) {
        if (!*entry.key) {
            // Headers pass none of the filters and depend on the collapsed state alone.
            if (!collapsed) menu.push_back(&entry);
            continue;
        }
        if (!section_enabled(db, entry.key)) continue;
        if (*entry.permission) {
            Json allowed = db.call(actor, "check_permission", Json::array({role, entry.permission}), Json::object());
            // Anything but a boolean true, such as null or the number 1, hides the section.
            if (!allowed.is_boolean() || !allowed.get<bool>()) continue;
        }
        if (!device_bypass && !device_allows(device, entry.device_flag)) continue;
        menu.push_back(&entry);
    }
    return menu;
}

// Ctrl is tested before Shift, so Ctrl+Shift+P still gives pos, and the function keys do nothing
// with Ctrl held: Ctrl+F2 gives an empty string. Shift counts only with F1. Plain F1 has no
// section here because MainLayout uses it in products to open the add dialog.
std::string section_for_shortcut(int key, bool ctrl, bool shift) {
    if (ctrl) {
        if (key == Qt::Key_P) return "pos";
        if (key == Qt::Key_G) return "gemini_assistant";
        return "";
    }
    if (shift) return key == Qt::Key_F1 ? "tutorial" : "";
    switch (key) {
        case Qt::Key_F2: return "products";
        case Qt::Key_F3: return "customers";
        case Qt::Key_F4: return "reports";
        case Qt::Key_F5: return "settings";
        case Qt::Key_F6: return "inventory";
        case Qt::Key_F7: return "purchases";
        case Qt::Key_F8: return "employees";
        case Qt::Key_F9: return "dashboard";
        case Qt::Key_F10: return "orders";
        case Qt::Key_F11: return "cash_drawer";
        case Qt::Key_F12: return "about";
        default: return "";
    }
}

}  // namespace orvessa::ui
