// Account mappings and the default chart: the first-start seed and the top-up of every later start.
#include "store/accounting/account_mappings.hpp"

#include "store/accounting/accounts.hpp"
#include "store/core/row_values.hpp"
#include "store/core/text.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


namespace {

// Seeds the chart of accounts and keeps the table that links operation keys to accounts.
// seed_default_accounts fills an empty accounts table from kDefaultChart and the first-start
// column of kMappings; once accounts exist it hands over to ensure_default_account_mappings, which
// adds missing accounts and then repairs or advances mappings. The tables name accounts by code,
// and the codes are turned into ids only when rows are written. The remaining functions read and
// set single mappings.
struct ChartAccount {
    const char* code;
    const char* name;
    const char* type;
    const char* parent_code;  // nullptr for a root
};

// Parents must stand before their children, because each parent is looked up by code at the moment
// the child is inserted: "1", then "11", then "111".
const ChartAccount kDefaultChart[] = {
    {"1", "الأصول", "asset", nullptr},
    {"11", "الأصول المتداولة", "asset", "1"},
    {"111", "الصندوق", "asset", "11"},
    {"112", "البنك", "asset", "11"},
    {"113", "الذمم المدينة", "asset", "11"},
    {"114", "المخزون", "asset", "11"},
    {"115", "أوراق قبض (شيكات)", "asset", "11"},
    {"2", "الخصوم", "liability", nullptr},
    {"21", "الخصوم المتداولة", "liability", "2"},
    {"211", "الذمم الدائنة", "liability", "21"},
    {"212", "ضريبة القيمة المضافة المستحقة", "liability", "21"},
    {"213", "أوراق دفع (شيكات صادرة)", "liability", "21"},
    {"3", "حقوق الملكية", "equity", nullptr},
    {"31", "رأس المال", "equity", "3"},
    {"4", "الإيرادات", "revenue", nullptr},
    {"41", "إيرادات المبيعات", "revenue", "4"},
    {"5", "المصروفات", "expense", nullptr},
    {"51", "تكلفة البضاعة المباعة", "expense", "5"},
    {"52", "مصروفات تشغيلية", "expense", "5"},
    {"53", "رواتب وأجور", "expense", "5"},
};

// Used only for codes the chart lacks, so an existing 212 keeps its row. The parent comes from the
// last field, not from the code's digits: 3199 hangs directly under 31.
const ChartAccount kTopUpAccounts[] = {
    {"115", "أوراق قبض (شيكات)", "asset", "11"},
    {"116", "مخزون مواد خام", "asset", "11"},
    {"117", "مخزون تحت التشغيل", "asset", "11"},
    {"118", "مخزون إنتاج تام", "asset", "11"},
    {"212", "ضريبة القيمة المضافة المستحقة", "liability", "21"},
    {"213", "أوراق دفع (شيكات صادرة)", "liability", "21"},
    {"214", "تحميل عمالة إنتاج", "liability", "21"},
    {"215", "تحميل صناعي غير مباشر", "liability", "21"},
    {"51", "تكلفة البضاعة المباعة", "expense", "5"},
    {"52", "هدر وفروقات إنتاج", "expense", "5"},
    {"3199", "فروقات التسويات الرقابية", "equity", "31"},
};

struct DefaultMapping {
    const char* key;
    const char* target;       // after the top-up
    const char* first_start;  // nullptr: not written at the first start
};

// Where the two codes differ, the top-up moves the key on: production_wip starts on 114 and later
// goes to 117. Where they are equal, the top-up only fills in a missing or dangling mapping.
const DefaultMapping kMappings[] = {
    {"pos_sales", "41", "41"},
    {"pos_cash", "111", "111"},
    {"pos_credit", "113", "113"},
    {"pos_tax", "212", "212"},
    {"pos_inventory", "114", "114"},
    {"pos_cogs", "51", "51"},
    {"pos_checks", "115", "115"},
    {"pos_bank", "112", "112"},
    {"purchase_inventory", "114", "114"},
    {"purchase_accounts_payable", "211", "211"},
    {"purchase_checks", "213", "213"},
    {"production_raw_material_inventory", "116", "114"},
    {"production_wip", "117", "114"},
    {"production_finished_goods_inventory", "118", "114"},
    {"production_labor_absorption", "214", "111"},
    {"production_overhead_absorption", "215", "111"},
    {"production_waste_expense", "52", nullptr},
};

void insert_chart_account(Database& db, const ChartAccount& account) {
    AccountFields fields{account.code, account.name, account.type, std::nullopt, 0, std::nullopt};
    // A parent code that is not found leaves parent_id empty, and the account is then added
    // without a parent.
    if (account.parent_code) fields.parent_id = get_account_id_by_code(db, account.parent_code);
    add_account(db, fields);
}

void write_mapping(Connection& connection, const std::string& key, int64_t account_id) {
    connection.execute("INSERT OR REPLACE INTO account_mapping (operation_key, account_id) VALUES (?, ?)",
                       Json::array({key, account_id}));
}

}  // namespace

std::optional<int64_t> get_mapping_account_id(Database& db, const std::string& operation_key) {
    Statement statement = db.get_connection().cached("SELECT account_id FROM account_mapping WHERE operation_key = ?");
    statement.bind_text(1, operation_key);
    // A missing row and a row with a null account give the same empty result. The null test has to
    // precede get_int, since SQLite reads a null integer as 0.
    if (!statement.step() || statement.is_null(0)) return std::nullopt;
    return statement.get_int(0);
}

Json get_account_mappings(Database& db, const std::optional<std::vector<std::string>>& operation_keys) {
    std::string sql =
        "SELECT m.operation_key, m.account_id, a.code AS account_code, a.name AS account_name "
        "FROM account_mapping m LEFT JOIN accounts a ON a.id = m.account_id";
    Json params = Json::array();
    if (operation_keys) {
        // An empty list asks for no keys and gets no rows, unlike an absent list, which leaves out
        // the WHERE clause and returns every mapping.
        if (operation_keys->empty()) return Json::array();
        sql += " WHERE m.operation_key IN (";
        for (size_t i = 0; i < operation_keys->size(); ++i) {
            // Three keys give "?, ?, ?", with one parameter pushed per placeholder in the same
            // order.
            sql += i ? ", ?" : "?";
            params.push_back((*operation_keys)[i]);
        }
        sql += ")";
    }
    sql += " ORDER BY m.operation_key";
    return db.get_connection().query(sql, params);
}

bool set_mapping_account(Database& db, const std::string& operation_key, std::optional<int64_t> account_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    connection.execute("INSERT OR REPLACE INTO account_mapping (operation_key, account_id) VALUES (?, ?)",
                       Json::array({trim_text(operation_key), opt_json(account_id)}));
    transaction.commit();
    return true;
}

void seed_default_accounts(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    // One account of any kind is enough to count as a later start. The call below opens its own
    // WriteTransaction inside this one, so both commits are needed.
    if (connection.query_one("SELECT 1 FROM accounts LIMIT 1", nullptr)) {
        ensure_default_account_mappings(db);
        transaction.commit();
        return;
    }
    for (const ChartAccount& account : kDefaultChart) insert_chart_account(db, account);
    for (const DefaultMapping& mapping : kMappings) {
        if (!mapping.first_start) continue;
        if (auto account_id = get_account_id_by_code(db, mapping.first_start))
            write_mapping(connection, mapping.key, *account_id);
    }
    transaction.commit();
}

void ensure_default_account_mappings(Database& db) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    for (const ChartAccount& account : kTopUpAccounts)
        if (!get_account_id_by_code(db, account.code)) insert_chart_account(db, account);

    // An administrator's choice survives restarts: a default is written only where the key has no row or
    // names an account that is gone, and a production key moves on only while it holds its first-start target.
    for (const DefaultMapping& mapping : kMappings) {
        // Looked up after the top-up loop, so that accounts just added, such as 117, are found.
        auto target = get_account_id_by_code(db, mapping.target);
        if (!target) continue;
        auto row = connection.query_one(
            "SELECT m.account_id, a.id AS existing FROM account_mapping m LEFT JOIN accounts a ON a.id = m.account_id "
            "WHERE m.operation_key = ?",
            Json::array({mapping.key}));
        // Write when the key has no row or its account id matches no account. A row whose account
        // is null is left alone, so a mapping cleared through set_mapping_account stays cleared.
        bool write = !row || (!(*row)["account_id"].is_null() && (*row)["existing"].is_null());
        // The null test on first_start must come before the std::string is built from it. Building
        // a string also makes the comparison go by text rather than by pointer.
        if (!write && row && mapping.first_start && std::string(mapping.first_start) != mapping.target) {
            auto first_start = get_account_id_by_code(db, mapping.first_start);
            // If production_wip still holds the id of 114, it moves to 117; if it holds the id of
            // 51, it stays. After the move it no longer matches 114, so the next start writes
            // nothing.
            write = first_start && json_id((*row)["account_id"]) == first_start;
        }
        if (write) write_mapping(connection, mapping.key, *target);
    }
    transaction.commit();
}

}  // namespace orvessa
