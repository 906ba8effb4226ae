// First-run setup: the administrator account the schema seeded gets the password the owner chose.
#include "store/access/first_run.hpp"

#include <nlohmann/json.hpp>

#include "store/access/users.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {

namespace {

struct FirstPassword {
    std::string password;
    static auto fields() { return std::tuple{field("password", &FirstPassword::password)}; }
};

}  // namespace

void complete_first_run_setup(Database& db, const std::string& password) {
    if (password.empty()) throw UserError("password_required", "كلمة المرور مطلوبة", "A password is required");
    WriteTransaction transaction(db);
    // Once set up, the administrator's password changes only through the users screen and its right.
    if (db.get_setting("setup_completed", std::string("0")).value_or("0") == "1")
        throw UserError("setup_completed", "تم إعداد المتجر مسبقاً", "The store is already set up");
    Statement admin = db.get_connection().cached("SELECT id FROM users WHERE username = 'admin' ORDER BY id LIMIT 1");
    if (!admin.step()) throw UserError("no_administrator", "لا يوجد حساب مدير", "There is no administrator account");
    change_password(db, admin.get_int(0), password);
    db.set_setting("setup_completed", "1");
    transaction.commit();
}

bool is_store_empty(Database& db) {
    static const char* const kQueries[] = {
        "SELECT 1 FROM products LIMIT 1",  "SELECT 1 FROM customers LIMIT 1", "SELECT 1 FROM suppliers LIMIT 1",
        "SELECT 1 FROM invoices LIMIT 1",  "SELECT 1 FROM purchases LIMIT 1", "SELECT 1 FROM journal_entries LIMIT 1"};
    Connection& connection = db.get_connection();
    for (const char* query : kQueries) {
        if (connection.cached(query).step()) return false;
    }
    return true;
}

void register_first_run_operations(OperationRegistry& r) {
    // The setup runs in the program that opened the store file itself, before any account can log in.
    r.add<FirstPassword>({"complete_first_run_setup", Access::local_owner()}, [](Database& db, const FirstPassword& q) -> Json {
        complete_first_run_setup(db, q.password);
        return true;
    });
    // Before login too: a code on the login screen may restore a store only while it is empty.
    r.add<NoArguments>({"is_store_empty", Access::anyone()},
                       [](Database& db, const NoArguments&) -> Json { return is_store_empty(db); });
}

}  // namespace orvessa
