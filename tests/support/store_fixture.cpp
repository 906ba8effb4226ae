// Fresh store per test, copied from a template that initialize made once per process.
#include "tests/support/store_fixture.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace orvessa::testing {

TimePoint fixed_test_time() { return parse_utc("2026-03-14 22:30:00"); }

namespace {

// Template files live until the process ends. A forked child that exits normally must not delete them
// under its parent, so only the process that made the folder removes it.
class TemplateFolder {
public:
    TemplateFolder() : m_owner(getpid()) {}
    ~TemplateFolder() {
        if (getpid() != m_owner) m_dir.release();  // leaked in the child on purpose
    }
    const std::filesystem::path& path() { return m_dir->path(); }

private:
    pid_t m_owner;
    std::unique_ptr<TempDir> m_dir = std::make_unique<TempDir>();
};

std::mutex template_lock;
std::map<std::string, std::filesystem::path> templates;  // by time zone: local dates in seeded rows depend on it

std::string current_zone() {
    const char* zone = std::getenv("TZ");
    return zone ? zone : "";
}

// Makes the template of the current zone once. It replaces the process clock, so it runs before a test
// installs its own clock.
void make_template_for_current_zone() {
    std::lock_guard<std::mutex> guard(template_lock);
    std::string zone = current_zone();
    if (templates.count(zone)) return;
    static TemplateFolder folder;
    std::filesystem::path file = folder.path() / ("template-" + std::to_string(templates.size()) + ".db");
    // The same fixed clock a test starts on, so that a copy equals what initialize gives the test.
    set_clock(std::make_shared<FixedClock>(fixed_test_time()));
    {
        Database maker(file.string());
        maker.initialize();
        // Fold the write-ahead log into the file so that the template is one self-contained file.
        maker.get_connection().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    templates.emplace(zone, file);
}

std::filesystem::path template_for_current_zone() {
    std::lock_guard<std::mutex> guard(template_lock);
    auto found = templates.find(current_zone());
    // Only StoreTest::SetUp makes templates: making one later would replace the running test's clock.
    if (found == templates.end()) throw std::logic_error("no store template for this time zone yet");
    return found->second;
}

void check(int code, sqlite3* handle, const char* what) {
    if (code == SQLITE_OK || code == SQLITE_DONE) return;
    throw std::runtime_error(std::string(what) + ": " + (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code)));
}

}  // namespace

void copy_initialized_template(Database& target) {
    std::filesystem::path source_file = template_for_current_zone();
    sqlite3* source = nullptr;
    int opened = sqlite3_open_v2(source_file.c_str(), &source, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> source_guard(source, sqlite3_close_v2);
    check(opened, source, "opening the store template");
    // The online backup copies page by page into target's open connection, so the target keeps its
    // connection, its pragmas and its write-ahead log exactly as after initialize.
    sqlite3* destination = target.get_connection().handle();
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) check(sqlite3_errcode(destination), destination, "starting the template copy");
    int stepped = sqlite3_backup_step(backup, -1);
    int finished = sqlite3_backup_finish(backup);
    check(stepped, destination, "copying the store template");
    check(finished, destination, "finishing the template copy");
}

void StoreTest::SetUp() {
    test_clock = std::make_shared<FixedClock>(fixed_test_time());
    // The template is made (once) before this test's clock is installed, so a test sees only its own clock.
    if (initialize_store()) make_template_for_current_zone();
    set_clock(test_clock);
    db = std::make_unique<Database>((temp.path() / "store.db").string());
    if (!initialize_store()) return;
    if (copy_template()) {
        copy_initialized_template(*db);
    } else {
        db->initialize();
    }
}

void StoreTest::TearDown() {
    db.reset();
    set_clock(nullptr);
}

}  // namespace orvessa::testing
