// Checks a typed password against every active administrator (each stored hash verified, never compared raw).
#include "store/access/admin_confirmation.hpp"

#include <nlohmann/json.hpp>

#include "store/access/passwords.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {

bool is_admin_password(Database& db, const std::string& password) {
    if (password.empty()) return false;
    Json admins = db.get_connection().query("SELECT password_hash FROM users WHERE role = 'admin' AND is_active = 1", Json::array());
    for (const Json& admin : admins) {
        if (!admin["password_hash"].is_string()) continue;
        if (verify_password(admin["password_hash"].get<std::string>(), password) != PasswordMatch::No) return true;
    }
    return false;
}

namespace {
struct TypedPassword {
    std::string password;
    static auto fields() { return std::tuple{field("password", &TypedPassword::password)}; }
};
}  // namespace

void register_admin_confirmation_operations(OperationRegistry& r) {
    r.add<TypedPassword>({"confirm_admin_password", Access::needs("invoice_reset")},
                         [](Database& db, const TypedPassword& q) -> Json { return is_admin_password(db, q.password); });
}

}  // namespace orvessa
