// Access codes for remote or temporary logins without a personal account.
#include "store/access/access_codes.hpp"

#include <nlohmann/json.hpp>

#include "store/core/text.hpp"
#include "store/access/permissions.hpp"
#include "store/access/sodium_tools.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

// The role is trimmed and lower-cased before it is checked, and stored in that form: " Cashier "
// becomes "cashier". An unknown role is refused before a transaction is opened.
std::string generate_access_code(Database& db, const std::string& role, const std::optional<std::string>& label) {
    std::string normalised_role = ascii_lower(trim_text(role));
    if (!is_known_role(normalised_role)) throw UserError("invalid_role", "Unsupported role for access code");

    Connection& connection = db.get_connection();
    // Opened before the look-up, so the uniqueness check and the insert belong to the same
    // transaction.
    WriteTransaction transaction(connection);
    std::optional<std::string> code;
    // At most fifty candidates are tried. The look-up does not filter on is_active, so a code that
    // was switched off still counts as taken and is not given out again.
    for (int attempt = 0; attempt < 50 && !code; ++attempt) {
        std::string candidate = random_code("RMT-", 8);
        if (!connection.scalar("SELECT 1 FROM access_codes WHERE code = ?", Json::array({candidate})))
            code = candidate;
    }
    if (!code) throw UserError("code_generation_failed", "Failed to generate unique access code");

    // A label of blanks only is treated like no label and stored as NULL.
    std::string trimmed_label = label ? trim_text(*label) : std::string();
    connection.execute("INSERT INTO access_codes (code, role, label, is_active, created_at) VALUES (?, ?, ?, 1, ?)",
                       Json::array({*code, normalised_role, trimmed_label.empty() ? Json(nullptr) : Json(trimmed_label),
                                    utc_timestamp()}));
    transaction.commit();
    return *code;
}

Json get_access_codes(Database& db) {
    return db.get_connection().query("SELECT * FROM access_codes ORDER BY id DESC", Json::array());
}

bool set_access_code_active(Database& db, int64_t code_id, bool active) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    int64_t changed =
        connection.execute("UPDATE access_codes SET is_active = ? WHERE id = ?", Json::array({active ? 1 : 0, code_id}));
    transaction.commit();
    return changed > 0;
}

// The code is compared exactly as passed, so the caller must normalise it first. An unknown code
// and one that is switched off give the same empty result.
std::optional<std::string> active_access_code_role(Database& db, const std::string& normalised_code) {
    auto role = db.get_connection().scalar("SELECT role FROM access_codes WHERE code = ? AND is_active = 1",
                                           Json::array({normalised_code}));
    if (!role) return std::nullopt;
    std::string text = role->is_string() ? ascii_lower(trim_text(role->get<std::string>())) : std::string();
    // A role that is blank, null or not text still yields a usable answer, so an empty optional
    // means only that no active code matched.
    return text.empty() ? "cashier" : text;
}

}  // namespace orvessa
