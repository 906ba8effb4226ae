// Online backup into a temporary file renamed into place, so a failed copy never leaves a half file.
#include "store/core/backup.hpp"

#include <sqlite3.h>

#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

void backup_to_file(Database& db, const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    temporary += ".partial";
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    {
        Connection destination(temporary.string());
        Connection& source = db.get_connection();
        sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
        if (!backup) destination.raise(sqlite3_errcode(destination.handle()), "backup");
        int code;
        do {
            code = sqlite3_backup_step(backup, -1);
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED) sqlite3_sleep(50);
        } while (code == SQLITE_OK || code == SQLITE_BUSY || code == SQLITE_LOCKED);
        int finished = sqlite3_backup_finish(backup);
        if (code != SQLITE_DONE) destination.raise(code, "backup");
        destination.check(finished, "backup");
        // The copy is a self-contained file: fold its log back so it opens anywhere on its own.
        destination.exec("PRAGMA journal_mode=DELETE");
    }
    std::filesystem::rename(temporary, target);
}

}  // namespace orvessa
