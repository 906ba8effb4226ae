// Online backup into a temporary file renamed into place, so a failed copy never leaves a half file; restore
// through the same API into the live file, so the restored pages go through SQLite's own log and locks.
#include "store/core/backup.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {
namespace fs = std::filesystem;
namespace {

// Copies `source` (its "main") into `destination`'s "main" in one step, waiting while a writer holds the lock.
void copy_pages(sqlite3* destination, sqlite3* source, const Connection& reporter) {
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) reporter.raise(sqlite3_errcode(destination), "backup");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int code;
    do {
        code = sqlite3_backup_step(backup, -1);
        if ((code == SQLITE_BUSY || code == SQLITE_LOCKED) && std::chrono::steady_clock::now() < give_up)
            sqlite3_sleep(50);
        else if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            break;
    } while (code == SQLITE_OK || code == SQLITE_BUSY || code == SQLITE_LOCKED);
    int finished = sqlite3_backup_finish(backup);
    if (code != SQLITE_DONE) reporter.raise(code, "backup");
    reporter.check(finished, "backup");
}

// A read-only handle on a file that may not be a database at all.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const fs::path& file) {
        int code = sqlite3_open_v2(file.string().c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (code != SQLITE_OK) m_error = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    }
    ~ReadOnlyFile() { sqlite3_close_v2(m_db); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    sqlite3* handle() const { return m_db; }
    const std::string& error() const { return m_error; }
    // Every value of the first column, or nullopt (with error()) when the statement fails.
    std::optional<std::vector<std::string>> column(const char* sql) {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        if (code == SQLITE_OK)
            while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        if (code != SQLITE_DONE) m_error = sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
        if (code != SQLITE_DONE) return std::nullopt;
        return values;
    }

private:
    sqlite3* m_db = nullptr;
    std::string m_error;
};

[[noreturn]] void not_a_store(const std::string& reason) {
    throw UserError("not_a_store_backup", "الملف ليس نسخة احتياطية صالحة من Orvessa (" + reason + ")",
                    "The file is not a valid Orvessa backup (" + reason + ")");
}

// Every remembered result belongs to the replaced store.
void refresh_store(Database& db) {
    std::set<std::string> names;
    for (const Operation* operation : operations().all()) names.insert(operation->name);
    db.invalidate(names);
}

}  // namespace

void backup_to_file(Database& db, const fs::path& target) {
    fs::path temporary = target;
    temporary += ".partial";
    std::error_code ignored;
    fs::remove(temporary, ignored);
    {
        Connection destination(temporary.string());
        copy_pages(destination.handle(), db.get_connection().handle(), destination);
        // The copy is a self-contained file: fold its log back so it opens anywhere on its own.
        destination.exec("PRAGMA journal_mode=DELETE");
    }
    fs::rename(temporary, target);
}

fs::path configured_backup_folder(Database& db) {
    fs::path configured = trim_text(db.get_setting("backup_path", "backups").value_or("backups"));
    if (configured.empty()) configured = "backups";
    const fs::path base = fs::path(db.db_path()).parent_path();
    if (configured.is_relative()) return base / configured;
    // A drive that is not there (a removed USB disk): the usual folder beside the store.
    std::error_code missing;
    if (configured.has_root_name() && !fs::exists(configured.root_path(), missing)) return base / "backups";
    return configured;
}

fs::path create_backup(Database& db, const fs::path& folder) {
    fs::create_directories(folder);
    fs::path file = folder / ("orvessa_backup_" + compact_local_stamp() + ".db");
    backup_to_file(db, file);
    return file;
}

std::vector<std::string> list_backups(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    if (!fs::is_directory(folder, missing)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() > 3 && name.ends_with(".db")) names.push_back(name);
    }
    std::sort(names.rbegin(), names.rend());
    return names;
}

void check_backup_file(const fs::path& file) {
    std::error_code missing;
    if (!fs::is_regular_file(file, missing)) not_a_store("الملف غير موجود");
    ReadOnlyFile source(file);
    if (!source.handle() || !source.error().empty()) not_a_store(source.error());
    auto verdict = source.column("PRAGMA integrity_check");
    if (!verdict) not_a_store(source.error());
    if (verdict->size() != 1 || verdict->front() != "ok") not_a_store("integrity_check: " + (verdict->empty() ? "" : verdict->front()));
    auto tables = source.column("SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!tables) not_a_store(source.error());
    for (const char* needed : {"settings", "users", "products", "invoices", "accounts"})
        if (std::find(tables->begin(), tables->end(), needed) == tables->end())
            not_a_store(std::string("لا يحتوي جدول ") + needed);
}

RestoreOutcome restore_from_file(Database& db, const fs::path& file) {
    check_backup_file(file);
    const fs::path live = db.db_path();
    std::error_code unrelated;
    if (fs::equivalent(file, live, unrelated)) not_a_store("هذا هو ملف قاعدة البيانات الحالي");
    Connection& connection = db.get_connection();
    if (connection.in_transaction())
        throw UserError("restore_in_transaction", "لا يمكن الاستعادة أثناء عملية مفتوحة", "Cannot restore inside an open transaction");

    RestoreOutcome outcome;
    outcome.safety_copy = live.parent_path() / (live.stem().string() + "_before_restore_" + compact_local_stamp() + ".db");
    backup_to_file(db, outcome.safety_copy);

    {
        ReadOnlyFile source(file);
        // One write transaction on the live file: it either holds the whole backup or is left untouched.
        copy_pages(connection.handle(), source.handle(), connection);
    }
    try {
        db.initialize();  // an older backup gets this version's tables and columns
    } catch (...) {
        ReadOnlyFile before(outcome.safety_copy);
        copy_pages(connection.handle(), before.handle(), connection);
        refresh_store(db);
        throw;
    }
    refresh_store(db);
    return outcome;
}

namespace {

struct BackupName {
    std::string name;
    static auto fields() { return std::tuple{field("name", &BackupName::name)}; }
};

}  // namespace

void register_backup_operations(OperationRegistry& r) {
    r.add<NoArguments>({"create_backup", Access::needs("settings_access")}, [](Database& db, const NoArguments&) -> Json {
        return Json{{"ok", true}, {"path", create_backup(db, configured_backup_folder(db)).string()}};
    });
    r.add<NoArguments>({"list_backups", Access::needs("settings_access")}, [](Database& db, const NoArguments&) -> Json {
        fs::path folder = configured_backup_folder(db);
        return Json{{"folder", folder.string()}, {"files", list_backups(folder)}};
    });
    // Only a file of the backup folder, by its bare name: a caller cannot point the store at any other path.
    r.add<BackupName>({"restore_backup", Access::needs("users_manage")}, [](Database& db, const BackupName& q) -> Json {
        fs::path folder = configured_backup_folder(db);
        auto names = list_backups(folder);
        if (fs::path(q.name).filename().string() != q.name || std::find(names.begin(), names.end(), q.name) == names.end())
            not_a_store("الملف غير موجود في مجلد النسخ الاحتياطي");
        RestoreOutcome outcome = restore_from_file(db, folder / q.name);
        return Json{{"ok", true}, {"safety_copy", outcome.safety_copy.string()}};
    });
}

}  // namespace orvessa
