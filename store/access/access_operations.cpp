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
#include "store/access/first_run.hpp"
#include "store/access/lan_devices.hpp"
#include "store/access/permissions.hpp"
#include "store/access/users.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {
namespace {

// Arguments of a password login. Like the other argument structs here, it lists its members in
// fields(), pairing each JSON name with the member it fills, so a new argument needs both a member
// and an entry there.
struct Credentials {
    std::string username;
    std::string password;
    static auto fields() {
        return std::tuple{field("username", &Credentials::username), field("password", &Credentials::password)};
    }
};

// An access code to log in with, or a branch's code.
struct Code {
    std::string code;
    static auto fields() { return std::tuple{field("code", &Code::code)}; }
};

// Only the label has a fallback. Left out, it arrives as an empty optional, and
// generate_access_code stores NULL for it.
struct NewAccessCode {
    std::string role;
    std::optional<std::string> label;
    static auto fields() {
        return std::tuple{field("role", &NewAccessCode::role), field("label", &NewAccessCode::label, nullptr)};
    }
};

// The wanted state is sent outright instead of being toggled, so repeating a request leaves the
// code as it was.
struct AccessCodeState {
    int64_t code_id = 0;
    bool is_active = false;
    static auto fields() {
        return std::tuple{field("code_id", &AccessCodeState::code_id), field("is_active", &AccessCodeState::is_active)};
    }
};

// Ties the login and access code operations to their typed functions. Both logins are open to
// anyone, because a caller has no session before logging in; making, listing and switching codes
// needs users_manage, since each code carries a role.
void register_login_operations(OperationRegistry& r) {
    // The password is passed on as received; nothing at this layer hashes or compares it.
    r.add<Credentials>({"verify_login", Access::anyone()}, [](Database& db, const Credentials& q) -> Json {
        return verify_login(db, q.username, q.password);
    });
    r.add<Code>({"verify_login_with_access_code", Access::anyone()},
                [](Database& db, const Code& q) -> Json { return verify_login_with_access_code(db, q.code); });
    r.add<NewAccessCode>({"generate_access_code", Access::needs("users_manage")}, [](Database& db, const NewAccessCode& q) -> Json {
        return generate_access_code(db, q.role, q.label);
    });
    // The rows hold all columns, the codes themselves included, so loosening this permission would
    // show them to more callers.
    r.add<NoArguments>({"get_access_codes", Access::needs("users_manage")},
                       [](Database& db, const NoArguments&) -> Json { return get_access_codes(db); });
    // Answers false for an id that matches no code; no error is raised for it.
    r.add<AccessCodeState>({"set_access_code_active", Access::needs("users_manage")}, [](Database& db, const AccessCodeState& q) -> Json {
        return set_access_code_active(db, q.code_id, q.is_active);
    });
}

// The branch id stays raw JSON, so what the caller sent reaches add_user unconverted.
struct NewUser {
    std::string username;
    std::string password;
    std::string full_name;
    std::string role;
    Json branch_id;
    static auto fields() {
        return std::tuple{field("username", &NewUser::username), field("password", &NewUser::password),
                          field("full_name", &NewUser::full_name), field("role", &NewUser::role),
                          field("branch_id", &NewUser::branch_id)};
    }
};

// The old password is not part of the request; the users_manage permission on the operation
// decides who may set a new one.
struct NewPassword {
    int64_t user_id = 0;
    std::string new_password;
    static auto fields() {
        return std::tuple{field("user_id", &NewPassword::user_id), field("new_password", &NewPassword::new_password)};
    }
};

void register_user_operations(OperationRegistry& r) {
    r.add<NewUser>({"add_user", Access::needs("users_manage")}, [](Database& db, const NewUser& q) -> Json {
        return add_user(db, q.username, q.password, q.full_name, q.role, q.branch_id);
    });
    r.add<NewPassword>({"change_password", Access::needs("users_manage")}, [](Database& db, const NewPassword& q) -> Json {
        change_password(db, q.user_id, q.new_password);
        // A null answer means that the call returned without throwing; failures travel as
        // exceptions.
        return nullptr;
    });
    // The web catalog import calls this operation by name to find an administrator for its stock
    // adjustments, so the rows must keep their "role" and "id".
    r.add<NoArguments>({"get_all_users", Access::needs("users_manage")},
                       [](Database& db, const NoArguments&) -> Json { return get_all_users(db); });
}

// Address and phone are passed on as raw JSON, while the language falls back to "ar" when it is
// left out.
struct NewBranch {
    std::string name;
    Json address;
    Json phone;
    std::string language;
    static auto fields() {
        return std::tuple{field("name", &NewBranch::name), field("address", &NewBranch::address),
                          field("phone", &NewBranch::phone), field("language", &NewBranch::language, "ar")};
    }
};

// The JSON name "default" is a reserved word in C++, so the member has to be called something
// else. It is the language handed to get_branch_language as the fallback, and is itself "ar" when
// not sent.
struct BranchLanguageQuery {
    int64_t branch_id = 0;
    std::string fallback;
    static auto fields() {
        return std::tuple{field("branch_id", &BranchLanguageQuery::branch_id),
                          field("default", &BranchLanguageQuery::fallback, "ar")};
    }
};

// The language has no fallback here, so leaving it out cannot quietly turn a branch back to "ar".
struct BranchLanguage {
    int64_t branch_id = 0;
    std::string language;
    static auto fields() {
        return std::tuple{field("branch_id", &BranchLanguage::branch_id), field("language", &BranchLanguage::language)};
    }
};

// Finding a branch by its code and reading its language are open to anyone, so both work before a
// login. The full list needs a login, and adding a branch or changing its language needs
// settings_access.
void register_branch_operations(OperationRegistry& r) {
    r.add<NewBranch>({"add_branch", Access::needs("settings_access")}, [](Database& db, const NewBranch& q) -> Json {
        return add_branch(db, q.name, q.address, q.phone, q.language);
    });
    r.add<NoArguments>({"get_all_branches", Access::logged_in()},
                       [](Database& db, const NoArguments&) -> Json { return get_all_branches(db); });
    // A field added to Code for this operation would also become an argument of the access code
    // login, which uses the same struct.
    r.add<Code>({"get_branch_by_code", Access::anyone()},
                [](Database& db, const Code& q) -> Json { return get_branch_by_code(db, q.code); });
    r.add<BranchLanguageQuery>({"get_branch_language", Access::anyone()}, [](Database& db, const BranchLanguageQuery& q) -> Json {
        return get_branch_language(db, q.branch_id, q.fallback);
    });
    r.add<BranchLanguage>({"set_branch_language", Access::needs("settings_access")}, [](Database& db, const BranchLanguage& q) -> Json {
        return set_branch_language(db, q.branch_id, q.language);
    });
}

// Names one device, and serves both the device operations and the LAN device operations; a change
// to it reaches both groups.
struct MachineId {
    std::string machine_id;
    static auto fields() { return std::tuple{field("machine_id", &MachineId::machine_id)}; }
};

struct NewDevice {
    std::string machine_id;
    Json device_name;
    static auto fields() {
        return std::tuple{field("machine_id", &NewDevice::machine_id), field("device_name", &NewDevice::device_name)};
    }
};

// The permissions travel as one JSON value that is not checked at this layer, so its shape is a
// matter for update_device_permissions.
struct DevicePermissions {
    std::string machine_id;
    Json permissions;
    static auto fields() {
        return std::tuple{field("machine_id", &DevicePermissions::machine_id),
                          field("permissions", &DevicePermissions::permissions)};
    }
};

// A login is enough to register a device or read a device's permissions; changing permissions,
// listing and deleting need users_manage.
void register_device_operations(OperationRegistry& r) {
    r.add<NewDevice>({"register_device", Access::logged_in()}, [](Database& db, const NewDevice& q) -> Json {
        register_device(db, q.machine_id, q.device_name);
        return nullptr;
    });
    r.add<MachineId>({"get_device_permissions", Access::logged_in()},
                     [](Database& db, const MachineId& q) -> Json { return get_device_permissions(db, q.machine_id); });
    r.add<DevicePermissions>({"update_device_permissions", Access::needs("users_manage")}, [](Database& db, const DevicePermissions& q) -> Json {
        update_device_permissions(db, q.machine_id, q.permissions);
        return nullptr;
    });
    r.add<NoArguments>({"get_all_devices", Access::needs("users_manage")},
                       [](Database& db, const NoArguments&) -> Json { return get_all_devices(db); });
    r.add<MachineId>({"delete_device", Access::needs("users_manage")}, [](Database& db, const MachineId& q) -> Json {
        delete_device(db, q.machine_id);
        return nullptr;
    });
}

// The status is plain text at this boundary and is not compared with a list of known values before
// it is passed on.
struct LanDeviceStatus {
    std::string machine_id;
    std::string status;
    static auto fields() {
        return std::tuple{field("machine_id", &LanDeviceStatus::machine_id), field("status", &LanDeviceStatus::status)};
    }
};

// The LAN server's devices (settings screen). Secrets are issued here; the LAN server strips them from
// everything it sends, so only the server's own screen or command line ever shows one.
void register_lan_device_operations(OperationRegistry& r) {
    r.add<NoArguments>({"get_lan_devices", Access::needs("users_manage")},
                       [](Database& db, const NoArguments&) -> Json { return get_lan_devices(db); });
    // The typed function's result goes back to the caller, unlike update_device_permissions, whose
    // handler answers null.
    r.add<LanDeviceStatus>({"set_lan_device_status", Access::needs("users_manage")}, [](Database& db, const LanDeviceStatus& q) -> Json {
        return set_lan_device_status(db, q.machine_id, q.status);
    });
    r.add<MachineId>({"delete_lan_device", Access::needs("users_manage")},
                     [](Database& db, const MachineId& q) -> Json { return delete_lan_device(db, q.machine_id); });
    r.add<MachineId>({"issue_lan_device_secret", Access::needs("users_manage")},
                     [](Database& db, const MachineId& q) -> Json { return issue_lan_device_secret(db, q.machine_id); });
}

// Also the base of RolePermissionChange, so a field added here becomes an argument of
// update_role_permission as well.
struct RolePermission {
    std::string role;
    std::string permission;
    static auto fields() {
        return std::tuple{field("role", &RolePermission::role), field("permission", &RolePermission::permission)};
    }
};

struct Role {
    std::string role;
    static auto fields() { return std::tuple{field("role", &Role::role)}; }
};

// Adds the wanted value to the role and permission pair. tuple_cat joins the base's field list
// with the new entry, so the two shared names are written down once.
struct RolePermissionChange : RolePermission {
    bool is_allowed = false;
    static auto fields() {
        return std::tuple_cat(RolePermission::fields(), std::tuple{field("is_allowed", &RolePermissionChange::is_allowed)});
    }
};

// Reading permissions takes a login, changing them or restoring the defaults takes users_manage.
// The role comes from the request, so check_permission answers for the role named there, which
// need not be the caller's own.
void register_permission_operations(OperationRegistry& r) {
    r.add<RolePermission>({"check_permission", Access::logged_in()}, [](Database& db, const RolePermission& q) -> Json {
        return check_permission(db, q.role, q.permission);
    });
    r.add<Role>({"get_role_permissions", Access::logged_in()}, [](Database& db, const Role& q) -> Json {
        // A default Json is null, so starting from an object lets a role without entries answer an
        // empty object.
        Json result = Json::object();
        for (const auto& [key, allowed] : get_role_permissions(db, q.role)) result[key] = allowed;
        return result;
    });
    r.add<RolePermissionChange>({"update_role_permission", Access::needs("users_manage")},
                                [](Database& db, const RolePermissionChange& q) -> Json {
                                    update_role_permission(db, q.role, q.permission, q.is_allowed);
                                    return nullptr;
                                });
    r.add<NoArguments>({"get_all_permissions", Access::logged_in()}, [](Database&, const NoArguments&) -> Json {
        Json result = Json::object();
        // The labels come from the permission table and not from the database, which is why the
        // handler leaves its Database parameter unnamed.
        for (const PermissionDef& permission : permission_table()) result[permission.key] = permission.label;
        return result;
    });
    r.add<NoArguments>({"init_default_permissions", Access::needs("users_manage")}, [](Database& db, const NoArguments&) -> Json {
        init_default_permissions(db);
        return nullptr;
    });
}

// One audit record as a caller reports it. Record id, old and new values and description may be
// left out; the action and the table name have no fallback.
struct AuditEntry {
    std::optional<int64_t> user_id;
    std::string action;
    std::string table_name;
    std::optional<int64_t> record_id;
    Json old_values;
    Json new_values;
    std::optional<std::string> description;
    static auto fields() {
        using R = AuditEntry;
        // acting() marks this user_id as the caller, in contrast to the plain user_id filter of
        // AuditSearch. The accepted() entry names "commit" without a member to fill, so the
        // handler never sees its value.
        return std::tuple{field("user_id", &R::user_id).acting(),   field("action", &R::action),
                          field("table_name", &R::table_name),       field("record_id", &R::record_id, nullptr),
                          field("old_values", &R::old_values, nullptr), field("new_values", &R::new_values, nullptr),
                          field("description", &R::description, nullptr), accepted("commit", true)};
    }
};

// A filter on a user names the user to look at, not the caller.
struct AuditSearch : AuditFilter {
    // The data members come from AuditFilter; only the JSON names and fallbacks are added. A
    // request with no arguments therefore has no user, table, action or date filter, and a limit
    // of 200 from offset 0.
    static auto fields() {
        using R = AuditSearch;
        return std::tuple{field("user_id", &R::user_id, nullptr),   field("table_name", &R::table_name, nullptr),
                          field("action", &R::action, nullptr),     field("date_from", &R::date_from, nullptr),
                          field("date_to", &R::date_to, nullptr),   field("limit", &R::limit, 200),
                          field("offset", &R::offset, 0)};
    }
};

// The 100 stands twice, as the member's initial value and as the fallback for a request without a
// limit; change both together.
struct AuditPage {
    int64_t limit = 100;
    static auto fields() { return std::tuple{field("limit", &AuditPage::limit, 100)}; }
};

// Writing an entry takes a login only, so ordinary users' actions can be recorded, while reading
// the log in any form takes users_manage.
void register_audit_operations(OperationRegistry& r) {
    r.add<AuditEntry>({"log_audit", Access::logged_in()}, [](Database& db, const AuditEntry& q) -> Json {
        log_audit(db, q.user_id, q.action, q.table_name, q.record_id, q.old_values, q.new_values, q.description);
        return nullptr;
    });
    r.add<AuditPage>({"get_audit_logs", Access::needs("users_manage")},
                     [](Database& db, const AuditPage& q) -> Json { return get_audit_logs(db, q.limit); });
    r.add<AuditSearch>({"search_audit_logs", Access::needs("users_manage")}, [](Database& db, const AuditSearch& q) -> Json {
        // Copying into the base type loses nothing, because AuditSearch adds no data members, and
        // gives a filter that can be corrected while the request itself is const.
        AuditFilter filter = q;
        // Values out of range are pulled in and not refused: a limit of 0 becomes 1, 5000 becomes
        // 1000 and 200 stays as it is.
        filter.limit = std::clamp<int64_t>(q.limit, 1, 1000);
        // A negative offset starts at the first row: -20 becomes 0.
        filter.offset = std::max<int64_t>(q.offset, 0);
        return search_audit_logs(db, filter);
    });
    r.add<NoArguments>({"get_audit_log_facets", Access::needs("users_manage")},
                       [](Database& db, const NoArguments&) -> Json { return get_audit_log_facets(db); });
}

}  // namespace

// Fills the registry with the groups above and with the first-run operations, whose register
// function is declared outside this file. The group functions are local to this file, so a new
// group must also be called here, or its operations are never registered.
void register_access_operations(OperationRegistry& r) {
    r.set_access_policy(stored_access_policy());
    register_login_operations(r);
    register_first_run_operations(r);
    register_user_operations(r);
    register_permission_operations(r);
    register_branch_operations(r);
    register_device_operations(r);
    register_lan_device_operations(r);
    register_audit_operations(r);
}

}  // namespace orvessa
