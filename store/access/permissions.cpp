// The permission table, its seeding and the checks screens make before showing or saving.
#include "store/access/permissions.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

// Holds the roles' permissions and answers whether a role may do something. The fixed table
// supplies the keys, their order and the default grants; init_default_permissions copies missing
// grants into role_permissions, and from then on the stored rows decide for every role but admin.
// Editing a default in the table therefore affects only stores that have no row for that role and
// key yet.
bool is_known_role(std::string_view role) {
    return std::find(std::begin(kRoles), std::end(kRoles), role) != std::end(kRoles);
}

// The three flags stand for manager, cashier and accountant, in that order, which differs from the
// order of kRoles. For example, suppliers_view with true, false, true is granted to the manager
// and the accountant but not to the cashier. The table is built once and lives until the program
// ends, so references and key pointers taken from it stay valid.
const std::vector<PermissionDef>& permission_table() {
    static const std::vector<PermissionDef> table = {
        {"pos_access", "الوصول لنقطة البيع", true, true, false},
        {"pos_discount", "تطبيق خصم يدوي", true, false, false},
        {"products_view", "عرض المنتجات", true, true, false},
        {"products_add", "إضافة منتجات", true, false, false},
        {"products_edit", "تعديل منتجات", true, false, false},
        {"products_delete", "حذف منتجات", true, false, false},
        {"inventory_view", "عرض المخزون", true, false, false},
        {"inventory_adjust", "تعديل المخزون", true, false, false},
        {"customers_view", "عرض العملاء", true, true, true},
        {"customers_manage", "إدارة العملاء", true, false, false},
        {"suppliers_view", "عرض الموردين", true, false, true},
        {"suppliers_manage", "إدارة الموردين", true, false, false},
        {"reports_view", "عرض التقارير", true, false, true},
        {"settings_access", "الوصول للإعدادات", true, false, false},
        {"users_manage", "إدارة المستخدمين", false, false, false},
        {"promotions_manage", "إدارة العروض", true, false, false},
        {"invoice_reset", "إعادة تهيئة الفواتير", false, false, false},
        {"hr_view", "عرض الموارد البشرية", true, false, false},
        {"hr_manage", "إدارة الموارد البشرية", true, false, false},
        {"accounting_view", "عرض أقسام المحاسبة", true, false, true},
        {"ai_reports_view", "عرض الذكاء الصناعي", true, true, true},
        {"accounting_ai_view", "عرض المحاسب الذكي", true, true, true},
        {"banks_manage", "إدارة الحسابات البنكية", true, false, true},
        {"bank_reconciliation_manage", "إدارة التسوية البنكية", true, false, true},
        {"period_close_execute", "تنفيذ إقفال الفترة", true, false, true},
        {"gift_cards_manage", "إدارة بطاقات الهدايا", true, false, false},
        {"special_orders_manage", "إدارة الطلبات الخاصة", true, false, false},
        {"manager_approve_risky_actions", "اعتماد الأفعال الخطرة", true, false, false},
    };
    return table;
}

bool check_permission(Database& db, const std::string& role, const std::string& permission) {
    // Admin is answered before the database is read, so a stored row with 0 cannot lock the
    // administrator out.
    if (role == "admin") return true;
    // Asked before every menu entry and save, so the statement is prepared once per connection.
    Statement statement =
        db.get_connection().cached("SELECT is_allowed FROM role_permissions WHERE role = ? AND permission = ?");
    statement.bind_text(1, role).bind_text(2, permission);
    // Permission needs a row with a non-zero value: a missing row, a null, an unknown role and an
    // unknown key all mean no.
    return statement.step() && !statement.is_null(0) && statement.get_int(0) != 0;
}

// Reads the role's rows into a map, then takes them out in table order; whatever remains is
// appended in alphabetical order. Rows reports_view = 1, pos_access = 0 and an unlisted key = 1
// come back as pos_access false, reports_view true, then the unlisted key.
std::vector<std::pair<std::string, bool>> get_role_permissions(Database& db, const std::string& role) {
    // The transparent comparator lets find take the table's const char* keys without building a
    // string for each.
    std::map<std::string, bool, std::less<>> stored;
    Statement statement = db.get_connection().prepare("SELECT permission, is_allowed FROM role_permissions WHERE role = ?");
    statement.bind_text(1, role);
    while (statement.step()) stored[statement.get_text(0)] = !statement.is_null(1) && statement.get_int(1) != 0;

    std::vector<std::pair<std::string, bool>> result;
    for (const PermissionDef& permission : permission_table()) {
        auto found = stored.find(permission.key);
        if (found == stored.end()) continue;
        result.emplace_back(found->first, found->second);
        // Erasing comes after the copy, because it invalidates the iterator, and it keeps the key
        // from being added again by the last loop.
        stored.erase(found);
    }
    // Keys unknown to this release (written by a newer one) still belong to the role.
    for (auto& [key, allowed] : stored) result.emplace_back(key, allowed);
    return result;
}

// A change for admin is stored and listed, but check_permission does not consult it.
void update_role_permission(Database& db, const std::string& role, const std::string& permission, bool allowed) {
    WriteTransaction transaction(db);
    // On a uniqueness conflict SQLite deletes the old row and inserts a new one, so columns not
    // named here do not keep their former values.
    db.get_connection().execute(
        "INSERT OR REPLACE INTO role_permissions (role, permission, is_allowed) VALUES (?, ?, ?)",
        Json::array({role, permission, allowed ? 1 : 0}));
    transaction.commit();
}

void init_default_permissions(Database& db) {
    Connection& connection = db.get_connection();
    // One transaction covers all the grants, which spares a commit per row and keeps a failed
    // start from leaving a partly seeded table.
    WriteTransaction transaction(connection);
    // Only when no row exists; tested first rather than with OR IGNORE, which would spend an id of the
    // AUTOINCREMENT counter on every grant at every start.
    Statement insert = connection.cached(
        "INSERT INTO role_permissions (role, permission, is_allowed) SELECT ?1, ?2, ?3 "
        "WHERE NOT EXISTS (SELECT 1 FROM role_permissions WHERE role = ?1 AND permission = ?2)");
    for (const PermissionDef& permission : permission_table()) {
        // Each role name is paired with its own flag here, so a new role needs an entry in this
        // list as well as a flag in PermissionDef. Admin rows are written too, which lets
        // get_role_permissions list them.
        const std::pair<const char*, bool> grants[] = {{"admin", true},
                                                       {"manager", permission.manager},
                                                       {"cashier", permission.cashier},
                                                       {"accountant", permission.accountant}};
        for (const auto& [role, allowed] : grants) {
            // A refused default is written as an explicit 0: users_manage gives admin 1 and the
            // other three roles 0. Those keys then appear in the role's list as switched off.
            insert.bind_text(1, role).bind_text(2, permission.key).bind_int(3, allowed ? 1 : 0);
            insert.run();
        }
    }
    transaction.commit();
}

}  // namespace orvessa
