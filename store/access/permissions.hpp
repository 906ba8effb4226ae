// Roles and their permissions: the ordered permission list, the seeded grants and the permission check.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

class Database;

// The four roles the product knows; "admin" holds every permission whatever role_permissions says.
inline constexpr const char* kRoles[] = {"admin", "manager", "accountant", "cashier"};
bool is_known_role(std::string_view role);

struct PermissionDef {
    const char* key;
    const char* label;  // shown in the role-permission editor
    bool manager;
    bool cashier;
    bool accountant;
};

// Every permission key in the editor's order, with the grants seeded for the three other roles.
const std::vector<PermissionDef>& permission_table();

bool check_permission(Database& db, const std::string& role, const std::string& permission);
// Stored grants of one role, in the editor's order (keys without a row are left out).
std::vector<std::pair<std::string, bool>> get_role_permissions(Database& db, const std::string& role);
void update_role_permission(Database& db, const std::string& role, const std::string& permission, bool allowed);
// Inserts each seeded grant only where (role, key) has no row, so that edited grants survive every start.
void init_default_permissions(Database& db);

}  // namespace orvessa
