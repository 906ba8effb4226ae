// Backup policies: "disabled", "daily", "weekly", "startup", "on_close".
#include "app/backups.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <regex>
#include <vector>

#include "store/core/backup.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/log.hpp"

namespace orvessa {
namespace fs = std::filesystem;
namespace {

// Makes copies of the database at start-up and at exit, as the auto_backup_interval setting
// directs. Both paths find the folder from the backup_path setting, write a time-stamped file and
// then trim older files with the same prefix. The start-up path also tests the folder, can fall
// back to a default one and remembers the day of its last success. Errors are logged rather than
// thrown, so a failed backup does not stop the program.
constexpr const char* kAutoPrefix = "orvessa_auto_backup_";
constexpr const char* kExitPrefix = "orvessa_exit_backup_";

fs::path configured_backup_folder(Database& db) {
    fs::path configured = db.get_setting("backup_path", "backups").value_or("backups");
    if (configured.empty()) configured = "backups";
    // A relative setting is resolved against the database's folder, not the working directory:
    // "backups" with /data/shop.db gives /data/backups.
    if (configured.is_relative()) configured = fs::path(db.db_path()).parent_path() / configured;
    return configured;
}

// Tries a real write, because a folder can exist and still refuse new files.
bool folder_is_usable(const fs::path& folder) {
    try {
        fs::create_directories(folder);
        fs::path probe = folder / ".write_test";
        {
            std::ofstream out(probe, std::ios::trunc);
            out << "test";
            // The text may sit in the stream's buffer until flushed, so a write error shows up
            // here. The inner block then closes the file before it is removed.
            if (!out.flush()) return false;
        }
        fs::remove(probe);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void keep_newest(const fs::path& folder, const std::string& prefix, int keep_count) {
    try {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            // The prefix must stand at the very start, which keeps other backups and unrelated
            // files in the folder out of the count.
            if (name.rfind(prefix, 0) == 0 && name.size() > 3 && name.ends_with(".db")) names.push_back(name);
        }
        // Names carry the time, so descending name order is newest first.
        std::sort(names.rbegin(), names.rend());
        // A negative count is treated as 0, which removes every matching file.
        for (size_t i = static_cast<size_t>(std::max(keep_count, 0)); i < names.size(); ++i) {
            std::error_code ignored;
            // The error_code form does not throw, so one file that cannot be deleted does not keep
            // the rest from being removed.
            fs::remove(folder / names[i], ignored);
        }
    } catch (const std::exception&) {
        // Retention never fails a backup.
    }
}

// Days since 1970 of a real YYYY-MM-DD date; 2026-02-30 and free text are not dates.
std::optional<long> day_number(const std::string& text) {
    static const std::regex date("\\d{4}-\\d{2}-\\d{2}");
    // The shape is checked first because strptime also accepts looser forms such as single-digit
    // months.
    if (!std::regex_match(text, date)) return std::nullopt;
    std::tm parsed{};
    if (!strptime(text.c_str(), "%Y-%m-%d", &parsed)) return std::nullopt;
    std::tm normalised = parsed;
    // timegm rolls impossible dates over: 2026-02-30 becomes 2 March, and the comparison below
    // notices the change. It also works in UTC, so each day has exactly 86400 seconds.
    time_t seconds = timegm(&normalised);
    if (normalised.tm_mday != parsed.tm_mday || normalised.tm_mon != parsed.tm_mon) return std::nullopt;
    return static_cast<long>(seconds / 86400);
}

}  // namespace

bool auto_backup_due(const std::string& policy, const std::string& last_backup_date, const std::string& today_text) {
    if (policy == "startup") return true;
    if (policy == "daily") return last_backup_date != today_text;
    if (policy == "weekly") {
        if (last_backup_date.empty()) return true;
        auto last = day_number(last_backup_date);
        auto now = day_number(today_text);
        // From 2026-01-01 the next backup is due on 2026-01-08, a difference of 7. A date that
        // cannot be read counts as due, so a damaged setting leads to a backup rather than to
        // none.
        return !last || !now || *now - *last >= 7;
    }
    return false;  // "disabled", "on_close" and anything unknown
}

void cleanup_old_backups(const fs::path& backup_dir, int keep_count) { keep_newest(backup_dir, kAutoPrefix, keep_count); }

std::optional<BackupOutcome> perform_auto_backup(Database& db) {
    try {
        std::string policy = db.get_setting("auto_backup_interval", "daily").value_or("daily");
        if (policy == "disabled") return std::nullopt;

        BackupOutcome outcome;
        fs::path folder = configured_backup_folder(db);
        if (!folder_is_usable(folder)) {
            folder = fs::path(db.db_path()).parent_path() / "backups";
            fs::create_directories(folder);
            outcome.used_fallback = true;
            log::debug("", std::string("⚠️ المسار المحدد غير متاح، تم استخدام المجلد الافتراضي: ") + folder.string());
        }

        std::string today_text = today();
        std::string last = db.get_setting("last_backup_date", "").value_or("");
        if (!auto_backup_due(policy, last, today_text)) return std::nullopt;

        // The FALLBACK_ part comes before the prefix, so the retention test on the start of the
        // name does not match these copies.
        std::string name = std::string(outcome.used_fallback ? "FALLBACK_" : "") + kAutoPrefix +
                           compact_local_stamp() + ".db";
        outcome.file = folder / name;
        backup_to_file(db, outcome.file);
        // Recorded after the copy has succeeded. If the copy throws, the old date stays and a
        // daily or weekly backup is still due at the next start.
        db.set_setting("last_backup_date", today_text);
        cleanup_old_backups(folder, 10);
        log::debug("", std::string("تم إنشاء نسخة احتياطية تلقائية: ") + outcome.file.string());
        if (outcome.used_fallback) db.set_setting("backup_path_alert", "1");
        return outcome;
    } catch (const std::exception& error) {
        log::error("", std::string("خطأ في النسخ الاحتياطي التلقائي: ") + error.what());
        db.close_connection();  // the next use opens a fresh connection
        return std::nullopt;
    }
}

// Unlike the start-up backup, this has no fallback folder: if the configured one cannot be
// created, the error is logged and nothing is returned. It leaves last_backup_date alone.
std::optional<fs::path> perform_exit_backup(Database& db) {
    try {
        if (db.get_setting("auto_backup_interval", "daily").value_or("daily") != "on_close") return std::nullopt;
        fs::path folder = configured_backup_folder(db);
        fs::create_directories(folder);
        fs::path file = folder / (std::string(kExitPrefix) + compact_local_stamp() + ".db");
        backup_to_file(db, file);
        // Counts exit copies alone, so they do not push out start-up copies in the same folder.
        keep_newest(folder, kExitPrefix, 5);
        log::debug("", std::string("تم إنشاء نسخة احتياطية عند الإغلاق: ") + file.string());
        return file;
    } catch (const std::exception& error) {
        log::error("", std::string("خطأ في النسخ الاحتياطي عند الإغلاق: ") + error.what());
        return std::nullopt;
    }
}

}  // namespace orvessa
