// The access model's operations at the JSON boundary; the work is done by the typed functions of this folder.
#include "store/access/access_operations.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "store/access/access_codes.hpp"
#include "store/access/access_policy.hpp"
#include "store/access/audit.hpp"
#include "store/access/branches.hpp"
#include "store/access/code_login.hpp"
#include "store/access/devices.hpp"
#include "store/access/lan_devices.hpp"
#include "store/access/permissions.hpp"
#include "store/access/users.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace {

void register_login_operations(OperationRegistry& r) {
    r.add({"verify_login", {"username", "password"}, Access::anyone()}, [](Database& db, const Args& a) -> Json {
        return verify_login(db, a.str("username"), a.str("password"));
    });
    r.add({"verify_login_with_access_code", {"code"}, Access::anyone()}, [](Database& db, const Args& a) -> Json {
        return verify_login_with_access_code(db, a.str("code"));
    });
    r.add({"generate_access_code", {"role", {"label", nullptr}}, Access::needs("users_manage")}, [](Database& db, const Args& a) -> Json {
        return generate_access_code(db, a.str("role"), a.opt_str("label"));
    });
    r.add({"get_access_codes", {}, Access::needs("users_manage")}, [](Database& db, const Args&) -> Json { return get_access_codes(db); });
    r.add({"set_access_code_active", {"code_id", "is_active"}, Access::needs("users_manage")}, [](Database& db, const Args& a) -> Json {
        return set_access_code_active(db, a.integer("code_id"), a.flag("is_active"));
    });
}

void register_user_operations(OperationRegistry& r) {
    r.add({"add_user", {"username", "password", "full_name", "role", "branch_id"}, Access::needs("users_manage")}, [](Database& db, const Args& a) -> Json {
        return add_user(db, a.str("username"), a.str("password"), a.str("full_name"), a.str("role"), a["branch_id"]);
    });
    r.add({"change_password", {"user_id", "new_password"}, Access::needs("users_manage")}, [](Database& db, const Args& a) -> Json {
        change_password(db, a.integer("user_id"), a.str("new_password"));
        return nullptr;
    });
    r.add({"get_all_users", {}, Access::needs("users_manage")}, [](Database& db, const Args&) -> Json { return get_all_users(db); });
}

void register_branch_operations(OperationRegistry& r) {
    r.add({"add_branch", {"name", "address", "phone", {"language", "ar"}}, Access::needs("settings_access")}, [](Database& db, const Args& a) -> Json {
        return add_branch(db, a.str("name"), a["address"], a["phone"], a.str("language"));
    });
    r.add({"get_all_branches", {}, Access::logged_in()}, [](Database& db, const Args&) -> Json { return get_all_branches(db); });
    r.add({"get_branch_by_code", {"code"}, Access::anyone()},
          [](Database& db, const Args& a) -> Json { return get_branch_by_code(db, a.str("code")); });
    r.add({"get_branch_language", {"branch_id", {"default", "ar"}}, Access::anyone()}, [](Database& db, const Args& a) -> Json {
        return get_branch_language(db, a.integer("branch_id"), a.str("default"));
    });
    r.add({"set_branch_language", {"branch_id", "language"}, Access::needs("settings_access")}, [](Database& db, const Args& a) -> Json {
        return set_branch_language(db, a.integer("branch_id"), a.str("language"));
    });
}

void register_device_operations(OperationRegistry& r) {
    r.add({"register_device", {"machine_id", "device_name"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        register_device(db, a.str("machine_id"), a["device_name"]);
        return nullptr;
    });
    r.add({"get_device_permissions", {"machine_id"}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json { return get_device_permissions(db, a.str("machine_id")); });
    r.add({"update_device_permissions", {"machine_id", "permissions"}, Access::needs("users_manage")}, [](Database& db, const Args& a) -> Json {
        update_device_permissions(db, a.str("machine_id"), a["permissions"]);
        return nullptr;
    });
    r.add({"get_all_devices", {}, Access::needs("users_manage")}, [](Database& db, const Args&) -> Json { return get_all_devices(db); });
    r.add({"delete_device", {"machine_id"}, Access::needs("users_manage")}, [](Database& db, const Args& a) -> Json {
        delete_device(db, a.str("machine_id"));
        return nullptr;
    });
}

// The LAN server's devices (settings screen). Secrets are issued here; the LAN server strips them from
// everything it sends, so only the server's own screen or command line ever shows one.
void register_lan_device_operations(OperationRegistry& r) {
    r.add({"get_lan_devices", {}, Access::needs("users_manage")}, [](Database& db, const Args&) -> Json { return get_lan_devices(db); });
    r.add({"set_lan_device_status", {"machine_id", "status"}, Access::needs("users_manage")}, [](Database& db, const Args& a) -> Json {
        return set_lan_device_status(db, a.str("machine_id"), a.str("status"));
    });
    r.add({"delete_lan_device", {"machine_id"}, Access::needs("users_manage")}, [](Database& db, const Args& a) -> Json {
        return delete_lan_device(db, a.str("machine_id"));
    });
    r.add({"issue_lan_device_secret", {"machine_id"}, Access::needs("users_manage")}, [](Database& db, const Args& a) -> Json {
        return issue_lan_device_secret(db, a.str("machine_id"));
    });
}

void register_permission_operations(OperationRegistry& r) {
    r.add({"check_permission", {"role", "permission"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        return check_permission(db, a.str("role"), a.str("permission"));
    });
    r.add({"get_role_permissions", {"role"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        Json result = Json::object();
        for (const auto& [key, allowed] : get_role_permissions(db, a.str("role"))) result[key] = allowed;
        return result;
    });
    r.add({"update_role_permission", {"role", "permission", "is_allowed"}, Access::needs("users_manage")}, [](Database& db, const Args& a) -> Json {
        update_role_permission(db, a.str("role"), a.str("permission"), a.flag("is_allowed"));
        return nullptr;
    });
    r.add({"get_all_permissions", {}, Access::logged_in()}, [](Database&, const Args&) -> Json {
        Json result = Json::object();
        for (const PermissionDef& permission : permission_table()) result[permission.key] = permission.label;
        return result;
    });
    r.add({"init_default_permissions", {}, Access::needs("users_manage")}, [](Database& db, const Args&) -> Json {
        init_default_permissions(db);
        return nullptr;
    });
}

void register_audit_operations(OperationRegistry& r) {
    r.add({"log_audit",
          {"user_id", "action", "table_name", {"record_id", nullptr}, {"old_values", nullptr}, {"new_values", nullptr},
           {"description", nullptr}, {"commit", true}}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json {
              log_audit(db, a.acting_user_id("user_id"), a.str("action"), a.str("table_name"), a.opt_integer("record_id"),
                        a["old_values"], a["new_values"], a.opt_str("description"));
              return nullptr;
          });
    r.add({"get_audit_logs", {{"limit", 100}}, Access::needs("users_manage")},
          [](Database& db, const Args& a) -> Json { return get_audit_logs(db, a.integer("limit")); });
    r.add({"search_audit_logs",
           {{"user_id", nullptr}, {"table_name", nullptr}, {"action", nullptr}, {"date_from", nullptr},
            {"date_to", nullptr}, {"limit", 200}, {"offset", 0}},
           Access::needs("users_manage")},
          [](Database& db, const Args& a) -> Json {
              AuditFilter filter;
              // A filter on a user names the user to look at, not the caller.
              filter.user_id = a.opt_integer("user_id");
              filter.table_name = a.str("table_name");
              filter.action = a.str("action");
              filter.date_from = a.str("date_from");
              filter.date_to = a.str("date_to");
              filter.limit = std::clamp<int64_t>(a.integer("limit"), 1, 1000);
              filter.offset = std::max<int64_t>(a.integer("offset"), 0);
              return search_audit_logs(db, filter);
          });
    r.add({"get_audit_log_facets", {}, Access::needs("users_manage")},
          [](Database& db, const Args&) -> Json { return get_audit_log_facets(db); });
}

}  // namespace

void register_access_operations(OperationRegistry& r) {
    r.set_access_policy(stored_access_policy());
    register_login_operations(r);
    register_user_operations(r);
    register_permission_operations(r);
    register_branch_operations(r);
    register_device_operations(r);
    register_lan_device_operations(r);
    register_audit_operations(r);
}

}  // namespace orvessa
