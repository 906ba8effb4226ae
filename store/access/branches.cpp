// Branches of the business, each with a unique code other stores can find it by and a document language.
#include "store/access/branches.hpp"

#include <nlohmann/json.hpp>

#include "store/core/text.hpp"
#include "store/access/sodium_tools.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace {

// "ar" or "en" when the text is one of them after trimming and lower-casing, else empty.
std::string known_language(std::string_view text) {
    std::string language = ascii_lower(trim_text(text));
    return language == "ar" || language == "en" ? language : std::string();
}

}  // namespace

std::string generate_branch_code(Database& db) {
    Connection& connection = db.get_connection();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = random_code("BR-", 6);
        if (!connection.scalar("SELECT 1 FROM branches WHERE branch_code = ?", Json::array({candidate})))
            return candidate;
    }
    return "BR-" + random_hex(4, true).substr(0, 6);
}

void repair_branches(Database& db) {
    try {
        Connection& connection = db.get_connection();
        // Readers list branches often; the write lock is taken only when something needs repair.
        Json broken = connection.query(
            "SELECT id, branch_code, language FROM branches WHERE branch_code IS NULL OR TRIM(branch_code) = '' "
            "OR language IS NULL OR TRIM(language) = ''",
            Json::array());
        if (broken.empty()) return;
        WriteTransaction transaction(connection);
        for (const Json& row : broken) {
            connection.execute("UPDATE branches SET language = 'ar' WHERE id = ? AND (language IS NULL OR TRIM(language) = '')",
                               Json::array({row["id"]}));
            connection.execute(
                "UPDATE branches SET branch_code = ? WHERE id = ? AND (branch_code IS NULL OR TRIM(branch_code) = '')",
                Json::array({generate_branch_code(db), row["id"]}));
        }
        transaction.commit();
    } catch (const DatabaseError&) {
        // Listing must still work on a file the repair cannot write to.
    }
}

int64_t add_branch(Database& db, const std::string& name, const Json& address, const Json& phone,
                   const std::string& language) {
    std::string normalised = known_language(language);
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    connection.execute(
        "INSERT INTO branches (name, address, phone, branch_code, language, is_active, created_at) "
        "VALUES (?, ?, ?, ?, ?, 1, ?)",
        Json::array({name, address, phone, generate_branch_code(db), normalised.empty() ? "ar" : normalised,
                     utc_timestamp()}));
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

Json get_all_branches(Database& db) {
    repair_branches(db);
    return db.get_connection().query("SELECT * FROM branches WHERE is_active = 1 ORDER BY id", Json::array());
}

Json get_branch_by_code(Database& db, const std::string& code) {
    std::string wanted = ascii_upper(trim_text(code));
    if (wanted.empty()) return nullptr;
    auto row = db.get_connection().query_one("SELECT * FROM branches WHERE UPPER(branch_code) = ? LIMIT 1",
                                             Json::array({wanted}));
    return row ? std::move(*row) : Json(nullptr);
}

std::string get_branch_language(Database& db, int64_t branch_id, const std::string& default_language) {
    auto stored = db.get_connection().scalar("SELECT language FROM branches WHERE id = ?", Json::array({branch_id}));
    if (stored && stored->is_string())
        if (std::string language = known_language(stored->get<std::string>()); !language.empty()) return language;
    std::string fallback = known_language(default_language);
    return fallback.empty() ? "ar" : fallback;
}

bool set_branch_language(Database& db, int64_t branch_id, const std::string& language) {
    std::string normalised = known_language(language);
    if (normalised.empty()) return false;
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    int64_t changed =
        connection.execute("UPDATE branches SET language = ? WHERE id = ?", Json::array({normalised, branch_id}));
    transaction.commit();
    return changed > 0;
}

}  // namespace orvessa
