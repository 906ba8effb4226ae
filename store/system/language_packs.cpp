// Language-pack releases and per-workstation pack state.
#include "store/system/language_packs.hpp"

#include <nlohmann/json.hpp>

#include "store/core/text.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

namespace {

std::optional<Json> latest_release(Connection& connection, const std::string& lang_code) {
    Statement statement = connection.cached(
        "SELECT * FROM language_pack_releases WHERE lang_code = ? ORDER BY id DESC LIMIT 1");
    statement.bind_text(1, lang_code);
    if (!statement.step()) return std::nullopt;
    Json row = statement.row();
    statement.reset();
    return row;
}

}  // namespace

int64_t register_language_pack_release(Database& db, const std::string& lang_code, const std::string& pack_version,
                                       const std::string& content_hash, const std::string& source) {
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    Statement insert = connection.cached(
        "INSERT INTO language_pack_releases (lang_code, pack_version, content_hash, source) VALUES (?, ?, ?, ?)");
    insert.bind_text(1, trim_text(lang_code)).bind_text(2, trim_text(pack_version)).bind_text(3, trim_text(content_hash));
    insert.bind_text(4, trim_text(source).empty() ? "local" : trim_text(source));
    insert.run();
    int64_t id = connection.last_insert_rowid();
    tx.commit();
    return id;
}

std::optional<Json> get_latest_language_pack(Database& db, const std::string& lang_code) {
    return latest_release(db.get_connection(), trim_text(lang_code));
}

Json sync_client_language_pack(Database& db, const std::string& machine_id, const std::string& lang_code) {
    const std::string machine = trim_text(machine_id);
    const std::string language = trim_text(lang_code);
    Connection& connection = db.get_connection();
    // Read and write under one write lock, so two starts of the same workstation agree on the answer.
    WriteTransaction tx(connection);
    std::optional<Json> latest = latest_release(connection, language);
    if (!latest) {
        tx.commit();
        return Json{{"needs_update", false}, {"latest", nullptr}, {"client", nullptr}};
    }
    Statement read = connection.cached(
        "SELECT * FROM client_language_pack_state WHERE machine_id = ? AND lang_code = ?");
    read.bind_text(1, machine).bind_text(2, language);
    Json client = nullptr;
    if (read.step()) client = read.row();
    read.reset();

    const std::string latest_hash = (*latest)["content_hash"].is_string() ? (*latest)["content_hash"].get<std::string>() : "";
    bool needs_update = client.is_null() || !client["content_hash"].is_string() ||
                        trim_text(client["content_hash"].get<std::string>()) != latest_hash;
    if (needs_update) {
        Statement write = connection.cached(
            "INSERT OR REPLACE INTO client_language_pack_state (machine_id, lang_code, pack_version, content_hash, applied_at) "
            "VALUES (?, ?, ?, ?, ?)");
        write.bind_text(1, machine).bind_text(2, language);
        write.bind(3, (*latest)["pack_version"]).bind_text(4, latest_hash).bind_text(5, utc_timestamp());
        write.run();
    }
    tx.commit();
    return Json{{"needs_update", needs_update}, {"latest", *latest}, {"client", client}};
}

namespace {

struct PackRelease {
    std::string lang_code;
    std::string pack_version;
    std::string content_hash;
    std::string source;
    static auto fields() {
        return std::tuple{field("lang_code", &PackRelease::lang_code), field("pack_version", &PackRelease::pack_version),
                          field("content_hash", &PackRelease::content_hash), field("source", &PackRelease::source, "local")};
    }
};

struct PackLanguage {
    std::string lang_code;
    static auto fields() { return std::tuple{field("lang_code", &PackLanguage::lang_code)}; }
};

struct ClientPack {
    std::string machine_id;
    std::string lang_code;
    static auto fields() {
        return std::tuple{field("machine_id", &ClientPack::machine_id), field("lang_code", &ClientPack::lang_code)};
    }
};

}  // namespace

void register_language_pack_operations(OperationRegistry& registry) {
    registry.add<PackRelease>({"register_language_pack_release", Access::needs("settings_access")},
                              [](Database& db, const PackRelease& q) -> Json {
                                  return register_language_pack_release(db, q.lang_code, q.pack_version, q.content_hash, q.source);
                              });
    registry.add<PackLanguage>({"get_latest_language_pack", Access::anyone()}, [](Database& db, const PackLanguage& q) -> Json {
        auto latest = get_latest_language_pack(db, q.lang_code);
        return latest ? *latest : Json(nullptr);
    });
    registry.add<ClientPack>({"sync_client_language_pack", Access::logged_in()}, [](Database& db, const ClientPack& q) -> Json {
        return sync_client_language_pack(db, q.machine_id, q.lang_code);
    });
}

}  // namespace orvessa
