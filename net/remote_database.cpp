// RemoteDatabase: one TCP connection per operation, half-close framing, 8-second bounds, sealed and signed requests.
#include "net/remote_database.hpp"

#include <asio.hpp>

#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "net/deadline_io.hpp"
#include "net/lan_channel.hpp"
#include "store/access/lan_devices.hpp"
#include "store/core/errors.hpp"

namespace orvessa::net {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Shaped like a server error so callers can test "status" alone; the "origin" entry is what
// is_client_failure() looks for.
Json client_failure(const std::string& message) {
    return Json{{"status", "error"}, {"message", message}, {"origin", "client"}};
}

std::string default_device_name() {
    for (const char* variable : {"COMPUTERNAME", "HOSTNAME"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return "POS-Client";
}

// Turns an error response into the matching exception, chosen by "error_kind". A response with
// kind "user" and no code becomes a UserError with code "rejected". Failures made by
// client_failure() carry no kind, so a time-out ends as RemoteError("timed out").
[[noreturn]] void raise_remote(const Json& response, std::string_view method) {
    std::string message = response.contains("message") && response["message"].is_string()
                              ? response["message"].get<std::string>()
                              : "remote_call_failed:" + std::string(method);
    std::string code = response.value("code", std::string());
    std::string kind = response.value("error_kind", std::string());
    std::string english = response.value("english", std::string());
    if (kind == "permission") throw PermissionDenied(code.empty() ? "permission_denied" : code, message, english);
    if (kind == "user") throw UserError(code.empty() ? "rejected" : code, message, english);
    if (kind == "argument") throw ArgumentError(message);
    throw RemoteError(message);
}

}  // namespace

// The initializers follow the declaration order in the class: m_db_path reads m_admin_ip and
// m_server_key reads m_options, so those two must stay declared earlier. The result of the
// registration is not looked at, and exchange() reports failures as a response, so an unreachable
// server does not stop construction.
RemoteDatabase::RemoteDatabase(std::string admin_ip, std::string machine_id, std::string secret,
                               std::function<void(const std::string&)> on_secret, RemoteOptions options)
    : m_admin_ip(std::move(admin_ip)),
      m_machine_id(std::move(machine_id)),
      m_db_path("remote://" + m_admin_ip),
      m_options(std::move(options)),
      m_on_secret(std::move(on_secret)),
      m_secret(std::move(secret)),
      m_server_key(m_options.server_key) {
    if (m_options.device_name.empty()) m_options.device_name = default_device_name();
    if (m_options.register_now) register_device();
}

bool RemoteDatabase::has_secret() const {
    std::lock_guard lock(m_mutex);
    return !m_secret.empty();
}

// Both values are read under one lock, so the code belongs to a secret and key that were held at
// the same moment.
std::string RemoteDatabase::pairing_code() const {
    std::lock_guard lock(m_mutex);
    return lan_pairing_code(m_secret, m_server_key);
}

std::string RemoteDatabase::server_key() const {
    std::lock_guard lock(m_mutex);
    return m_server_key;
}

Json RemoteDatabase::register_device() {
    Json response = exchange(Json{{"action", "register"},
                                  {"device_info", {{"machine_id", m_machine_id}, {"device_name", m_options.device_name}}}});
    // An answer without "device_secret" leaves the secret already held untouched.
    if (response.value("status", "") == "success" && response.contains("device_secret") &&
        response["device_secret"].is_string()) {
        std::string secret = response["device_secret"];
        {
            std::lock_guard lock(m_mutex);
            m_secret = secret;
        }
        // Called after the lock is released: m_mutex is not recursive, so a callback that asks
        // has_secret() or pairing_code() would otherwise deadlock.
        if (m_on_secret) m_on_secret(secret);
    }
    return response;
}

void RemoteDatabase::get_connection() {
    throw std::runtime_error("get_connection is not supported in Remote Mode.");
}

// Returns a copy of the token, so no caller needs the lock while it talks to the server. An actor
// who is not a user, or has not logged in through this object, gets nullopt and the request goes
// out without a session.
std::optional<std::string> RemoteDatabase::session_for(const Actor& actor) {
    if (!actor.is_user()) return std::nullopt;
    std::lock_guard lock(m_mutex);
    auto found = m_sessions.find(actor.user_id);
    if (found == m_sessions.end()) return std::nullopt;
    return found->second;
}

Json RemoteDatabase::call(const Actor& actor, std::string_view name, const Json& args, const Json& kwargs) {
    // Refused before anything is sent: an empty name, or one with a leading underscore.
    if (name.empty() || name.front() == '_') throw ArgumentError("unknown operation: " + std::string(name));
    if (name == "get_connection") get_connection();
    // There is nothing to close, as each exchange opens and drops its own connection.
    if (name == "close_connection") return nullptr;
    Json request = {{"action", "call"},
                    {"method", std::string(name)},
                    {"args", args.is_null() ? Json::array() : args},
                    {"kwargs", kwargs.is_null() ? Json::object() : kwargs}};
    std::optional<std::string> session = session_for(actor);
    if (session) request["session"] = *session;
    Json response = exchange(std::move(request));
    if (response.value("status", "") != "success") {
        // Forgetting the token makes this user's next call go out without a session until a new
        // login stores another. The expiry itself is still raised to the caller below.
        if (session && response.value("code", "") == "session_expired") {
            std::lock_guard lock(m_mutex);
            m_sessions.erase(actor.user_id);
        }
        raise_remote(response, name);
    }
    Json result = response.contains("result") ? response["result"] : Json();
    // The token is filed under the id in the result, not under the calling actor, who need not be
    // that user yet. If the login returns id 7, later calls by the actor with user_id 7 find this
    // token in session_for().
    if ((name == "verify_login" || name == "verify_login_with_access_code") && response.contains("session") &&
        response["session"].is_string() && result.is_object() && result.contains("id") && result["id"].is_number_integer()) {
        std::lock_guard lock(m_mutex);
        m_sessions[result["id"].get<int64_t>()] = response["session"].get<std::string>();
    }
    return result;
}

void RemoteDatabase::logout(const Actor& actor) {
    std::optional<std::string> session = session_for(actor);
    if (!session) return;
    // Sent without holding m_mutex, which exchange() locks itself. The answer is ignored, so the
    // token is dropped here even when the server cannot be reached.
    exchange(Json{{"action", "logout"}, {"session", *session}});
    std::lock_guard lock(m_mutex);
    m_sessions.erase(actor.user_id);
}

Json RemoteDatabase::execute_request(std::string_view sql, const Json& params, const Actor& actor) {
    Json request = {{"action", "execute"}, {"query", std::string(sql)}, {"params", params.is_null() ? Json::array() : params}};
    if (std::optional<std::string> session = session_for(actor)) request["session"] = *session;
    return exchange(std::move(request));
}

Json RemoteDatabase::execute_query(std::string_view sql, const Json& params) {
    // Checked locally, so other SQL throws before a connection is opened.
    if (fixed_statement(sql) == FixedStatement::None)
        throw ArgumentError("sql_not_allowed: a LAN client runs store operations, not SQL");
    Json response = execute_request(sql, params);
    if (response.value("status", "") != "success") raise_remote(response, "execute");
    return response.contains("data") ? response["data"] : Json::array();
}

// Three outcomes: a failed exchange or no row gives the fallback, a row whose value is null gives
// nullopt, and anything else gives text. A value that is not a string is returned as its JSON
// form, so the number 5 becomes "5".
std::optional<std::string> RemoteDatabase::get_setting(std::string_view key, std::optional<std::string> fallback) {
    Json response = execute_request(kGetSettingSql, Json::array({std::string(key)}));
    if (response.value("status", "") != "success") return fallback;
    const Json& data = response.contains("data") ? response["data"] : Json();
    if (!data.is_array() || data.empty() || !data[0].is_object()) return fallback;
    const Json& value = data[0].contains("value") ? data[0]["value"] : Json();
    if (value.is_null()) return std::nullopt;
    return value.is_string() ? value.get<std::string>() : value.dump();
}

void RemoteDatabase::set_setting(std::string_view key, const std::optional<std::string>& value) {
    // An absent value travels as a JSON null parameter, which get_setting() reads back as nullopt
    // rather than as its fallback.
    execute_request(kSetSettingSql, Json::array({std::string(key), value ? Json(*value) : Json()}));
}

// A returned row means seen. A failed exchange also gives false, so the message counts as unseen.
bool RemoteDatabase::has_user_seen_message(const Json& user_id, std::string_view message_key, const Actor& actor) {
    Json response = execute_request(kHasSeenSql, Json::array({user_id, std::string(message_key)}), actor);
    return response.value("status", "") == "success" && response.contains("data") && response["data"].is_array() &&
           !response["data"].empty();
}

void RemoteDatabase::mark_user_message_seen(const Json& user_id, std::string_view message_key, const Actor& actor) {
    execute_request(kMarkSeenSql, Json::array({user_id, std::string(message_key)}), actor);
}

bool RemoteDatabase::is_client_failure(const Json& response) {
    // The object test comes first because value() throws on any other JSON type.
    return response.is_object() && response.value("origin", "") == "client";
}

// Adds the machine id, signs when a secret is held, and checks the signature of a successful
// answer. The secret is copied once, so the first try, the retry and the check all use the same
// one even if register_device() replaces it meanwhile.
Json RemoteDatabase::exchange(Json request) {
    try {
        request["machine_id"] = m_machine_id;
        std::string secret;
        {
            std::lock_guard lock(m_mutex);
            secret = m_secret;
        }
        // A registration always goes out unsigned, since it is the request that can bring the
        // secret.
        bool signed_request = request.value("action", "") != "register" && !secret.empty();
        std::string nonce;
        Json response = exchange_once(request, signed_request ? secret : std::string(), nonce);
        // A clock that differs from the server's by more than the allowed skew: learn the difference, try once more.
        if (signed_request && response.value("code", "") == "stale_request" && response.contains("server_time") &&
            response["server_time"].is_number_integer()) {
            // With the server at 1000 and this clock at 400 the offset becomes 600, and the retry
            // is stamped with local time plus 600. The offset stays for later requests, so they do
            // not need a second try.
            m_clock_offset = response["server_time"].get<int64_t>() - unix_seconds();
            // Overwrites nonce with the one of the retry, which is the one the answer's signature
            // must be checked against.
            response = exchange_once(request, secret, nonce);
        }
        if (signed_request && response.value("status", "") == "success") {
            // A success must come from the server that knows this device's secret.
            const Json* auth = response.contains("auth") && response["auth"].is_object() ? &response["auth"] : nullptr;
            std::string mac = auth && (*auth).contains("mac") && (*auth)["mac"].is_string() ? (*auth)["mac"].get<std::string>() : "";
            // The signature covers the response without its "auth" entry, so that entry is removed
            // from a copy before the MAC is computed. Including the nonce ties the answer to this
            // very request: the answer to an earlier one does not match.
            Json body = response;
            body.erase("auth");
            if (!mac_equal(response_mac(secret, nonce, wire_text(body)), mac)) return client_failure("bad_response_signature");
        }
        response.erase("auth");
        return response;
    } catch (const std::exception& error) {
        // Also catches JSON type errors, such as a "status" that is a number, which value()
        // reports by throwing.
        return client_failure(error.what());
    }
}

// Signs a copy, so the caller's request stays unsigned and can be signed afresh for the retry.
// With an empty secret the request goes out as it is and nonce is left unchanged.
Json RemoteDatabase::exchange_once(const Json& request, const std::string& secret, std::string& nonce) {
    Json signed_copy = request;
    if (!secret.empty()) nonce = sign_request(signed_copy, secret, unix_seconds() + m_clock_offset.load());
    Json response = transport(signed_copy.dump());
    if (!response.is_object()) return client_failure("invalid_response");
    return response;
}

// Seals the text to the server's key, sends it and opens the answer. The key must be known first,
// because there is nothing to seal to without it; on first contact this therefore makes two
// connections.
Json RemoteDatabase::transport(const std::string& text) {
    Json failure;
    const std::string server = pinned_server_key(failure);
    if (server.empty()) return failure;
    ChannelKeys keys;
    // Fills keys, which open_message() needs for the answer; they are local, so they serve this
    // one exchange.
    std::optional<std::string> sealed = seal_request(server, text, keys);
    if (!sealed) return client_failure("invalid_server_key");
    std::optional<std::string> answer = send_and_receive(*sealed, failure);
    if (!answer) return failure;
    const bool clear = !is_sealed(*answer);
    if (!clear) {
        std::optional<std::string> opened = open_message(keys, *answer);
        // Not sealed by the holder of the pinned key: another machine answers at the server's address.
        if (!opened) return client_failure("server_key_mismatch");
        answer = std::move(opened);
    }
    // With exceptions switched off, unreadable text gives a discarded value, which the next line
    // turns into an ordinary failure.
    Json response = Json::parse(*answer, nullptr, false);
    if (response.is_discarded() || !response.is_object()) return client_failure("invalid_response");
    // A clear answer is an error at most (busy, too large): anyone on the way could have written it.
    if (clear && response.value("status", "") == "success") return client_failure("unsealed_answer");
    return response;
}

std::string RemoteDatabase::pinned_server_key(Json& failure) {
    {
        std::lock_guard lock(m_mutex);
        // The lock is released before the network is used, so a slow server does not block threads
        // that only read the secret or a session.
        if (!m_server_key.empty()) return m_server_key;
    }
    std::optional<std::string> answer = send_and_receive(wire_text(Json{{"action", "server_key"}}), failure);
    if (!answer) return "";
    Json response = Json::parse(*answer, nullptr, false);
    const Json* key = response.is_object() && response.contains("server_key") ? &response["server_key"] : nullptr;
    if (!key || !key->is_string() || key->get<std::string>().size() != 64) {
        // An error the server sent itself, such as a busy answer, is passed on with its own
        // message; any other unusable answer becomes "no_server_key".
        failure = response.is_object() && response.value("status", "") == "error" ? response : client_failure("no_server_key");
        return "";
    }
    std::string learnt = key->get<std::string>();
    {
        std::lock_guard lock(m_mutex);
        // Two threads may both have asked for the key. The first to arrive here stores its answer,
        // and the other discards its own and returns the stored one, so both seal to the same key.
        if (m_server_key.empty()) m_server_key = learnt;
        learnt = m_server_key;
    }
    if (m_options.on_server_key) m_options.on_server_key(learnt);
    return learnt;
}

// Runs on an io_context of its own, so concurrent calls share no socket. The deadline is set anew
// for the connect, the write and each read: with 8 seconds, a long answer may take longer in total
// as long as no single read waits that long.
std::optional<std::string> RemoteDatabase::send_and_receive(const std::string& bytes, Json& failure) {
    asio::io_context io;
    tcp::socket socket(io);
    asio::error_code error;
    auto timeout = m_options.timeout;
    auto fail = [&](const std::string& message) -> std::optional<std::string> {
        failure = client_failure(message);
        return std::nullopt;
    };

    tcp::resolver resolver(io);
    tcp::resolver::results_type endpoints = resolver.resolve(m_admin_ip, std::to_string(m_options.port), error);
    if (error) return fail(error.message());

    size_t sent = 0;
    if (!run_until(io, socket, Clock::now() + timeout,
                   [&](auto handler) { asio::async_connect(socket, endpoints, handler); }, error, sent))
        return fail("timed out");
    if (error) return fail(error.message());

    if (!run_until(io, socket, Clock::now() + timeout,
                   [&](auto handler) { asio::async_write(socket, asio::buffer(bytes), handler); }, error, sent))
        return fail("timed out");
    if (error) return fail(error.message());
    // The request carries no length, so without this a server that reads to the end of the stream
    // would go on waiting. The error it may set is replaced by the result of the next read.
    socket.shutdown(tcp::socket::shutdown_send, error);  // half-close: the end of the request

    std::string answer;
    std::array<char, 65536> chunk;
    for (;;) {
        size_t received = 0;
        if (!run_until(io, socket, Clock::now() + timeout,
                       [&](auto handler) { socket.async_read_some(asio::buffer(chunk), handler); }, error, received))
            return fail("timed out");
        // Appended before error is examined, so bytes that came with the last read are kept.
        answer.append(chunk.data(), received);
        // Tested after each chunk, so the buffer passes the limit by at most 65536 bytes before
        // the answer is refused.
        if (answer.size() > m_options.max_response_bytes) return fail("response_too_large");
        // The server closing its side is the normal end of an answer; every other error discards
        // what was read.
        if (error == asio::error::eof) break;
        if (error) return fail(error.message());
    }
    if (answer.empty()) return fail("empty_response");
    return answer;
}

}  // namespace orvessa::net
