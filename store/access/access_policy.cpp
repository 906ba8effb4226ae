// Reads a caller's current role and grants, so that a demoted or disabled user loses rights at once.
#include "store/access/access_policy.hpp"

#include "store/access/permissions.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

AccessPolicy stored_access_policy() {
    AccessPolicy policy;
    policy.active_role = [](Database& db, int64_t user_id) -> std::optional<std::string> {
        Statement statement = db.get_connection().cached("SELECT role FROM users WHERE id = ? AND is_active = 1");
        statement.bind_int(1, user_id);
        if (!statement.step()) return std::nullopt;
        return statement.is_null(0) ? std::string("cashier") : statement.get_text(0);
    };
    policy.role_has = [](Database& db, std::string_view role, std::string_view permission) {
        return check_permission(db, std::string(role), std::string(permission));
    };
    return policy;
}

}  // namespace orvessa
