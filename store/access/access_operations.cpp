// The access model's operations at the JSON boundary; the work is done by the typed functions of this folder.
#include "store/access/access_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/access/permissions.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {
namespace {

void register_permission_operations(OperationRegistry& r) {
    r.add("check_permission", {"role", "permission"}, [](Database& db, const Args& a) -> Json {
        return check_permission(db, a.str("role"), a.str("permission"));
    });
    r.add("get_role_permissions", {"role"}, [](Database& db, const Args& a) -> Json {
        Json result = Json::object();
        for (const auto& [key, allowed] : get_role_permissions(db, a.str("role"))) result[key] = allowed;
        return result;
    });
    r.add("update_role_permission", {"role", "permission", "is_allowed"}, [](Database& db, const Args& a) -> Json {
        update_role_permission(db, a.str("role"), a.str("permission"), a.flag("is_allowed"));
        return nullptr;
    });
    r.add("get_all_permissions", {}, [](Database&, const Args&) -> Json {
        Json result = Json::object();
        for (const PermissionDef& permission : permission_table()) result[permission.key] = permission.label;
        return result;
    });
    r.add("init_default_permissions", {}, [](Database& db, const Args&) -> Json {
        init_default_permissions(db);
        return nullptr;
    });
}

void register_audit_operations(OperationRegistry& r) {
    r.add("log_audit",
          {"user_id", "action", "table_name", {"record_id", nullptr}, {"old_values", nullptr}, {"new_values", nullptr},
           {"description", nullptr}, {"commit", true}},
          [](Database& db, const Args& a) -> Json {
              // A remote caller cannot share a transaction: commit=false with none open would leave the
              // write lock held by this connection, so such a call commits its own record.
              bool commit = a.flag("commit") || !db.get_connection().in_transaction();
              log_audit(db, a.opt_integer("user_id"), a.str("action"), a.str("table_name"), a.opt_integer("record_id"),
                        a["old_values"], a["new_values"], a.opt_str("description"), commit);
              return nullptr;
          });
    r.add("get_audit_logs", {{"limit", 100}},
          [](Database& db, const Args& a) -> Json { return get_audit_logs(db, a.integer("limit")); });
}

}  // namespace

void register_access_operations(OperationRegistry& r) {
    register_permission_operations(r);
    register_audit_operations(r);
}

}  // namespace orvessa
