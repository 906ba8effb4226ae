// The foreign SQLite import: categories, products, customers, suppliers and accounts, each table chosen from
// a list of likely names and each column from a list of likely column names. The source is opened read-only.
#include "store/import/sqlite_import.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "store/controls/live_audit.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/import/import_numbers.hpp"
#include "store/import/import_writer.hpp"

namespace orvessa::external_import {

namespace {

// One source row: its columns by lower-cased name, each value as text (numbers as the source holds them).
using SourceRow = std::map<std::string, std::string>;

// Owns the read-only handle to the source file and closes it in the destructor, which is why
// copying is deleted: two owners would close the same handle twice. The table names are read once
// at opening, and rows are loaded whole into memory.
class ForeignDatabase {
public:
    explicit ForeignDatabase(const std::filesystem::path& path) {
        std::string uri = "file:" + path.string() + "?mode=ro";
        // SQLITE_OPEN_URI is what makes SQLite parse the "file:" prefix and the mode parameter;
        // without it the text could be taken as a plain file name.
        int code = sqlite3_open_v2(uri.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (code != SQLITE_OK) {
            // The message is copied before the close because its text belongs to the connection. A
            // failed open usually still yields a handle, but none when memory runs out, hence the
            // fixed fallback text.
            std::string message = m_db ? sqlite3_errmsg(m_db) : "cannot open";
            sqlite3_close(m_db);
            m_db = nullptr;
            throw UserError("unreadable_database", "تعذر فتح قاعدة البيانات الخارجية: " + message,
                            "The foreign database could not be opened: " + message);
        }
        // Opening reads little of the file, so one that is not a database is usually refused here,
        // by the first query. Names are lower-cased to match the lower-case candidates.
        for (const SourceRow& row : select("SELECT name FROM sqlite_master WHERE type = 'table'"))
            m_tables.push_back(ascii_lower(row.at("name")));
    }
    ~ForeignDatabase() { sqlite3_close(m_db); }
    ForeignDatabase(const ForeignDatabase&) = delete;
    ForeignDatabase& operator=(const ForeignDatabase&) = delete;

    // The rows of the first candidate table the source has; none when it has none of them.
    std::vector<SourceRow> rows_of(const std::vector<const char*>& candidates) {
        // Candidate order is priority: a source with both "products" and "items" gives only
        // "products", even if that table has no rows. The lower-case name still finds a table
        // created as "Products", since SQLite ignores ASCII case in table names.
        for (const char* candidate : candidates)
            if (std::find(m_tables.begin(), m_tables.end(), candidate) != m_tables.end())
                return select(std::string("SELECT * FROM \"") + candidate + "\"");  // our own name, never the file's
        return {};
    }

private:
    std::vector<SourceRow> select(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        // A failed prepare leaves the statement null, so there is nothing to finalize before
        // throwing.
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw UserError("unreadable_database", std::string("تعذر قراءة قاعدة البيانات الخارجية: ") + sqlite3_errmsg(m_db));
        std::vector<SourceRow> rows;
        int step = 0;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            SourceRow row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                // SQLite converts numbers to text here and returns null for NULL, which is stored
                // as an empty string. The pointer lasts only until the next step, so the value is
                // copied into the row at once.
                const unsigned char* text = sqlite3_column_text(statement, c);
                row[ascii_lower(sqlite3_column_name(statement, c))] = text ? reinterpret_cast<const char*>(text) : "";
            }
            rows.push_back(std::move(row));
        }
        // Finalized before the result is checked, so the statement is released on both paths.
        // After a failed step the connection still holds that step's error for the message below.
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE)
            throw UserError("unreadable_database", std::string("تعذر قراءة قاعدة البيانات الخارجية: ") + sqlite3_errmsg(m_db));
        return rows;
    }

    sqlite3* m_db = nullptr;
    std::vector<std::string> m_tables;
};

// The first listed column that the row has decides the value, even when it is blank. A result of
// "" therefore means no such column, a NULL or only blanks, and callers treat these alike.
std::string value_of(const SourceRow& row, std::initializer_list<const char*> columns) {
    for (const char* column : columns)
        if (auto found = row.find(column); found != row.end()) return trim_text(found->second);
    return {};
}

// Separates three cases: a blank cell gives no value, a readable one gives its number, and an
// unreadable one throws, which makes each_row report the row instead of importing it without the
// number.
std::optional<double> number_of(const SourceRow& row, std::initializer_list<const char*> columns) {
    std::string text = value_of(row, columns);
    CellNumber cell = read_cell_number(text);
    if (cell.unreadable()) throw UserError("unreadable_number", "قيمة رقمية غير مقروءة '" + text + "'");
    if (cell.empty()) return std::nullopt;
    return cell.value;
}

// Runs one row in its own savepoint; a failure is reported as "{label}:{name} => {error}" and the rest goes on.
template <class Work>
void each_row(Database& db, ImportCounts& counts, const std::vector<SourceRow>& rows, const char* label,
              std::initializer_list<const char*> name_columns, Work work) {
    for (const SourceRow& row : rows) {
        std::string name = value_of(row, name_columns);
        // A nameless row is counted as skipped, not as an error, and never opens a savepoint.
        if (name.empty()) {
            ++counts.skipped;
            continue;
        }
        // Declared outside the try so that it covers all the work of the row; it is released only
        // after the work returns, so a throw leaves it unreleased and the row is undone.
        Savepoint savepoint(db.get_connection(), "import_row");
        try {
            work(row, name);
            savepoint.release();
        } catch (const std::exception& error) {
            counts.errors.push_back(std::string(label) + ":" + name + " => " + error.what());
        }
    }
}

}  // namespace

Json import_external_sqlite_db(Database& db, const std::filesystem::path& path, std::optional<int64_t> user_id) {
    if (!std::filesystem::is_regular_file(path))
        throw UserError("file_not_found", "ملف قاعدة البيانات الخارجية غير موجود", "The foreign database file does not exist");
    // Opened before the write transaction starts, so a source that cannot be opened fails without
    // touching the store.
    ForeignDatabase source(path);
    ImportCounts counts;
    WriteTransaction transaction(db, Durability::Full);
    ImportWriter writer(db, user_id, counts);

    // Filled by the category pass and read by the product pass, so categories must be imported
    // first. With category 7 named "Drinks", a product holding only category_id 7 gets "Drinks".
    std::map<std::string, std::string> category_names;  // source id -> name
    // The rows are fetched before each_row starts, outside its per-row catch. A table that cannot
    // be read therefore ends the whole import, not just one row.
    each_row(db, counts, source.rows_of({"categories", "product_categories", "item_groups", "groups"}), "category",
             {"name", "category_name", "group_name", "title"}, [&](const SourceRow& row, const std::string& name) {
                 std::string id = value_of(row, {"id", "category_id", "group_id"});
                 // Blank ids are left out, so a product without a category id, which looks up "",
                 // finds nothing.
                 if (!id.empty()) category_names[id] = name;
                 writer.category(name);
             });
    each_row(db, counts, source.rows_of({"products", "items", "stock_items", "inventory_items"}), "product",
             {"name", "product_name", "item_name", "title"}, [&](const SourceRow& row, const std::string& name) {
                 ProductRecord product;
                 product.name = name;
                 product.barcode = value_of(row, {"barcode", "bar_code", "sku", "code"});
                 product.category = value_of(row, {"category_name", "group_name"});
                 // A category name on the product row itself wins over the id lookup; an unknown
                 // id leaves the category blank.
                 if (product.category.empty()) {
                     auto known = category_names.find(value_of(row, {"category_id", "group_id"}));
                     if (known != category_names.end()) product.category = known->second;
                 }
                 product.unit = value_of(row, {"unit", "unit_name"});
                 // The numbers stay optional, so the writer can tell a missing price or quantity
                 // from a real zero.
                 product.cost_price = number_of(row, {"cost_price", "cost", "purchase_price"});
                 product.sell_price = number_of(row, {"sell_price", "sale_price", "price"});
                 product.quantity = number_of(row, {"stock_qty", "quantity", "qty", "balance"});
                 product.min_quantity = number_of(row, {"min_stock_qty", "min_qty", "minimum_qty"});
                 writer.product(product);
             });
    // Customers and suppliers share one import body; this table holds what differs between them.
    const struct {
        std::vector<const char*> tables;
        const char* label;
        const char* name_column;
        PartyKind kind;
    } parties[] = {{{"customers", "client_customers", "persons_customers"}, "customer", "customer_name", PartyKind::Customer},
                   {{"suppliers", "vendor_suppliers", "persons_suppliers"}, "supplier", "supplier_name", PartyKind::Supplier}};
    for (const auto& part : parties) {
        each_row(db, counts, source.rows_of(part.tables), part.label, {"name", part.name_column, "full_name"},
                 [&](const SourceRow& row, const std::string& name) {
                     PartyRecord record{name, value_of(row, {"phone", "mobile", "phone_number"}),
                                        value_of(row, {"address", "addr"}), ""};
                     // Read before the party is written, so an unreadable balance refuses the row
                     // before the writer is called.
                     auto balance = number_of(row, {"balance", "current_balance"});
                     // This tests whether a balance is present, not its value: a balance of 0 is
                     // still passed on, a blank one is not. Without a party id there is nothing to
                     // attach it to.
                     if (auto id = writer.party(part.kind, record); id && balance)
                         writer.opening_balance(part.kind, *id, *balance, name);
                 });
    }
    each_row(db, counts, source.rows_of({"accounts", "chart_of_accounts", "acc_accounts"}), "account",
             {"name", "account_name", "acc_name"}, [&](const SourceRow& row, const std::string& name) {
                 AccountRecord account;
                 account.code = value_of(row, {"code", "account_code", "acc_code"});
                 account.name = name;
                 account.type = value_of(row, {"account_type", "type", "acc_type"});
                 account.notes = value_of(row, {"notes", "note", "description"});
                 writer.account(account);
             });
    // Reached even when single rows failed; those were undone in their own savepoints and are
    // listed in the result's counts.
    commit_money_document(db, transaction, "external_import", "external_import");
    Json result = counts.to_json();
    result["source_type"] = "sqlite";
    return result;
}

}  // namespace orvessa::external_import
