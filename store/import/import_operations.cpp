// The import operations: the path form for the store's own machine, and the content form a screen sends (it
// reads the chosen file where the user sits), so that a LAN client imports too and no caller names a path on
// the server.
#include "store/import/import_operations.hpp"

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/text.hpp"
#include "store/core/typed_request.hpp"
#include "store/import/sqlite_import.hpp"
#include "store/import/tabular_import.hpp"

namespace orvessa {

namespace {

// Brings data from another program into the store, from a file already on this machine or from
// base64 content sent with the request. Sent content is size-checked, decoded and written to a
// folder of its own, then takes the same path as a local file: the extension picks the SQLite or
// the tabular importer, and the result is labelled with the kind of source. The folder has to
// outlive that import and is removed when the call ends, by return or by exception.
constexpr size_t kMaxContentBytes = 64u * 1024u * 1024u;

// Serves two operations, import_external_data_file and import_external_tabular_file, so a changed
// field changes both.
struct ImportPath {
    std::string source_path;
    std::optional<int64_t> user_id;
    static auto fields() {
        return std::tuple{field("source_path", &ImportPath::source_path),
                          parsed("user_id", &ImportPath::user_id, json_id, nullptr).acting()};
    }
};

struct ImportDatabasePath {
    std::string source_db_path;
    std::optional<int64_t> user_id;
    static auto fields() {
        return std::tuple{field("source_db_path", &ImportDatabasePath::source_db_path),
                          parsed("user_id", &ImportDatabasePath::user_id, json_id, nullptr).acting()};
    }
};

struct ImportContent {
    std::string file_name;
    std::string content_base64;
    std::optional<int64_t> user_id;
    static auto fields() {
        return std::tuple{field("file_name", &ImportContent::file_name),
                          field("content_base64", &ImportContent::content_base64),
                          parsed("user_id", &ImportContent::user_id, json_id, nullptr).acting()};
    }
};

std::string decoded(const std::string& base64) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    // Decoding never lengthens the text, so a buffer of the base64 size is enough; the unused tail
    // is cut off below.
    std::string bytes(base64.size(), '\0');
    size_t length = 0;
    // Line breaks and spaces are skipped. With no end pointer passed, libsodium fails when
    // anything is left unread, so trailing junk is refused instead of being dropped.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), base64.data(), base64.size(),
                          "\r\n ", &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        throw UserError("invalid_content", "محتوى الملف غير صالح", "The file's content is not valid");
    bytes.resize(length);
    return bytes;
}

// The sent file, written under a private name in the temporary folder for the readers, removed afterwards.
Json import_content(Database& db, const ImportContent& request) {
    // Four base64 characters carry three bytes, so 67108864 bytes allow 89478485 + 4 characters.
    // The check comes before decoding, so an oversized request costs no second buffer.
    if (request.content_base64.size() > kMaxContentBytes * 4 / 3 + 4)
        throw UserError("file_too_large", "ملف الاستيراد أكبر من المسموح", "The import file is too large");
    std::string bytes = decoded(request.content_base64);
    // Only the extension of the sent name is kept: it can never steer where the file is written.
    std::string extension = ascii_lower(std::filesystem::path(request.file_name).extension().string());
    // Two calls in this process that read the same clock value still get different folder names.
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("orvessa-import-" + std::to_string(stamp) + "-" + std::to_string(++counter));
    std::filesystem::create_directory(folder);
    // The stem is kept too, since read_csv_file names its table after it. Separators and NUL are
    // dropped, and a name that leaves nothing becomes "import".
    std::string stem = std::filesystem::path(request.file_name).stem().string();
    std::string safe_stem;
    for (char c : stem)
        if (c != '/' && c != '\\' && c != '\0') safe_stem += c;
    if (safe_stem.empty() || safe_stem == "." || safe_stem == "..") safe_stem = "import";
    std::filesystem::path file = folder / (safe_stem + extension);
    // Runs on return and on exception alike; the error_code overload keeps the destructor from
    // throwing while another exception unwinds.
    struct Cleanup {
        std::filesystem::path folder;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{folder};
    {
        // The block ends before the import starts, so the stream is flushed and closed when the
        // reader opens the file.
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write the import file");
    }
    return import_external_data_file(db, file, request.user_id);
}

}  // namespace

Json import_external_data_file(Database& db, const std::filesystem::path& path, std::optional<int64_t> user_id) {
    // Lower-cased, so "Stock.XLSX" counts as .xlsx; a name without an extension fits neither group
    // and is refused.
    std::string extension = ascii_lower(path.extension().string());
    bool database = extension == ".sqlite" || extension == ".db" || extension == ".sqlite3";
    bool tabular = extension == ".xlsx" || extension == ".csv" || extension == ".xls";
    if (!database && !tabular)
        throw UserError("unsupported_format", "صيغة الملف غير مدعومة. الصيغ المدعومة: db/sqlite/sqlite3/csv/xlsx/xls",
                        "Unsupported file type. Supported: db/sqlite/sqlite3/csv/xlsx/xls");
    if (!std::filesystem::is_regular_file(path))
        throw UserError("file_not_found", "ملف الاستيراد غير موجود", "The import file does not exist");
    Json result = database ? external_import::import_external_sqlite_db(db, path, user_id)
                           : external_import::import_external_tabular_file(db, path, user_id);
    result["source_type"] = database ? "sqlite" : "tabular";
    return result;
}

void register_import_operations(OperationRegistry& r) {
    // A path names a file on the machine that runs the store, so only that machine's owner may pass one.
    r.add<ImportPath>({"import_external_data_file", Access::local_owner()}, [](Database& db, const ImportPath& q) -> Json {
        return import_external_data_file(db, q.source_path, q.user_id);
    });
    // This operation and the next call their importer directly, so the extension check and the
    // source_type of import_external_data_file do not apply.
    r.add<ImportDatabasePath>({"import_external_sqlite_db", Access::local_owner()},
                              [](Database& db, const ImportDatabasePath& q) -> Json {
                                  return external_import::import_external_sqlite_db(db, q.source_db_path, q.user_id);
                              });
    r.add<ImportPath>({"import_external_tabular_file", Access::local_owner()}, [](Database& db, const ImportPath& q) -> Json {
        return external_import::import_external_tabular_file(db, q.source_path, q.user_id);
    });
    // The request carries bytes instead of a server path, so a permission is enough and local
    // ownership is not asked for.
    r.add<ImportContent>({"import_external_data_content", Access::needs("settings_access")},
                         [](Database& db, const ImportContent& q) -> Json { return import_content(db, q); });
}

}  // namespace orvessa
