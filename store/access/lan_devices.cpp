// LAN devices: the server answers only approved devices, and only requests signed with the device's secret.
#include "store/access/lan_devices.hpp"

#include <cctype>
#include <nlohmann/json.hpp>

#include "store/access/lan_server_key.hpp"
#include "store/access/sodium_tools.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {
namespace {

// Keeps the table of LAN devices, from first registration through approval or blocking to
// deletion, together with the secret each one holds. A device enters as pending with a fresh
// secret, set_lan_device_status moves it between the three states, and find_lan_device reads
// status and secret back. The device listing carries a pairing code in place of the secret. That
// code is computed on demand from the secret and the server's public key, so replacing either one
// changes it.
constexpr size_t kMaxIdLength = 128;
constexpr size_t kSecretBytes = 32;

Json result(bool ok, const std::string& message) { return Json{{"success", ok}, {"message", message}}; }

}  // namespace

std::string lan_pairing_code(const std::string& secret, const std::string& server_key) {
    if (secret.empty()) return "";
    // The label, the separators and the order of the two values are part of the fingerprint:
    // changing any of them changes the code of every device already paired.
    std::string digest = sha256_hex("orvessa-lan-pairing|" + secret + "|" + server_key).substr(0, 8);
    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A digest starting 1a2b3c4d becomes "1A2B-3C4D".
    return digest.substr(0, 4) + "-" + digest.substr(4);
}

LanRegistration register_lan_device(Database& db, const std::string& machine_id, const std::string& device_name,
                                    int max_pending) {
    if (machine_id.empty() || machine_id.size() > kMaxIdLength)
        throw UserError("invalid_machine_id", "معرّف الجهاز غير صالح", "The machine id is not valid");
    // A long name is cut while a long id is refused, because the id is what later lookups match
    // and a shortened one would no longer find its row.
    std::string name = device_name.substr(0, kMaxIdLength);
    // The first call for a store may write the key setting, so it comes before the transaction
    // opens.
    const std::string server = lan_server_key(db).public_hex();
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    // The lookup, the pending count and the insert share one transaction, so the decision and the
    // new row belong to the same state of the table.
    auto known = connection.query_one("SELECT status, secret FROM lan_devices WHERE machine_id = ?",
                                      Json::array({machine_id}));
    LanRegistration registration;
    if (known) {
        registration.status = (*known)["status"].is_string() ? (*known)["status"].get<std::string>() : "pending";
        // A repeated registration gets the code back but not the secret, and leaves the stored
        // name and last_seen as they are.
        if ((*known)["secret"].is_string()) registration.pairing_code = lan_pairing_code((*known)["secret"], server);
        transaction.commit();
        return registration;
    }
    int64_t pending =
        connection.scalar("SELECT COUNT(*) FROM lan_devices WHERE status = 'pending'", Json::array())->get<int64_t>();
    // Only unknown ids reach this limit, so known devices can still register when the queue is
    // full. With a limit of 50, a new device is accepted at 49 pending and refused at 50.
    if (pending >= max_pending)
        throw UserError("too_many_pending_devices", "عدد الأجهزة المعلقة كبير، وافق عليها أو احذفها أولاً",
                        "Too many devices are waiting for approval");
    std::string secret = random_hex(kSecretBytes);
    connection.execute("INSERT INTO lan_devices (machine_id, device_name, status, last_seen, secret) VALUES (?, ?, "
                       "'pending', ?, ?)",
                       Json::array({machine_id, name, utc_timestamp(), secret}));
    transaction.commit();
    registration.status = "pending";
    registration.pairing_code = lan_pairing_code(secret, server);
    // The secret is moved out last, after the row and the pairing code have been made from it.
    registration.secret = std::move(secret);
    return registration;
}

std::optional<LanDevice> find_lan_device(Database& db, const std::string& machine_id) {
    Statement statement = db.get_connection().cached("SELECT status, secret FROM lan_devices WHERE machine_id = ?");
    statement.bind_text(1, machine_id);
    if (!statement.step()) return std::nullopt;
    LanDevice device;
    // A row without a status counts as pending, as in register_lan_device, so a missing value does
    // not read as approval.
    device.status = statement.is_null(0) ? "pending" : statement.get_text(0);
    if (!statement.is_null(1)) device.secret = statement.get_text(1);
    return device;
}

Json get_lan_devices(Database& db) {
    const std::string server = lan_server_key(db).public_hex();
    Json rows = db.get_connection().query(
        "SELECT id, machine_id, device_name, status, last_seen, secret FROM lan_devices ORDER BY last_seen DESC, id DESC",
        Json::array());
    for (Json& row : rows) {
        // The code needs the secret, so it is computed before the secret is erased from the row.
        row["pairing_code"] = row["secret"].is_string() ? lan_pairing_code(row["secret"], server) : "";
        row.erase("secret");
    }
    return rows;
}

Json set_lan_device_status(Database& db, const std::string& machine_id, const std::string& status) {
    if (status != "approved" && status != "pending" && status != "blocked")
        throw UserError("invalid_status", "حالة الجهاز غير صالحة", "Unknown device status");
    const std::string server = lan_server_key(db).public_hex();
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    auto known = connection.query_one("SELECT secret FROM lan_devices WHERE machine_id = ?", Json::array({machine_id}));
    if (!known) return result(false, "الجهاز غير موجود");
    Json answer = result(true, "تم تحديث حالة الجهاز");
    // A device that already has a secret keeps it, so approving one that registered normally
    // changes only its status and the answer carries no device_secret.
    if (status == "approved" && !(*known)["secret"].is_string()) {
        std::string secret = random_hex(kSecretBytes);
        connection.execute("UPDATE lan_devices SET secret = ? WHERE machine_id = ?", Json::array({secret, machine_id}));
        answer["pairing_code"] = lan_pairing_code(secret, server);
        answer["device_secret"] = std::move(secret);
    }
    connection.execute("UPDATE lan_devices SET status = ? WHERE machine_id = ?", Json::array({status, machine_id}));
    transaction.commit();
    return answer;
}

// Deleting the row also forgets a blocked status: the same id then registers as a new pending
// device with another secret.
Json delete_lan_device(Database& db, const std::string& machine_id) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    int64_t removed = connection.execute("DELETE FROM lan_devices WHERE machine_id = ?", Json::array({machine_id}));
    transaction.commit();
    return removed ? result(true, "تم حذف الجهاز") : result(false, "الجهاز غير موجود");
}

Json issue_lan_device_secret(Database& db, const std::string& machine_id) {
    const std::string server = lan_server_key(db).public_hex();
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    std::string secret = random_hex(kSecretBytes);
    // The update count doubles as the existence check: zero changed rows means an unknown id. The
    // previous secret is overwritten and the status stays, so an approved device remains approved.
    if (connection.execute("UPDATE lan_devices SET secret = ? WHERE machine_id = ?", Json::array({secret, machine_id})) == 0)
        return result(false, "الجهاز غير موجود");
    transaction.commit();
    // The answer is built after the commit, so a secret is handed out only once it is stored.
    Json answer = result(true, "تم إصدار مفتاح جديد للجهاز");
    answer["pairing_code"] = lan_pairing_code(secret, server);
    answer["device_secret"] = std::move(secret);
    return answer;
}

}  // namespace orvessa
