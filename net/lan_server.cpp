// LANServer: one thread per connection, every peer bounded in time and size, every request signed.
#include "net/lan_server.hpp"

#include <asio.hpp>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <semaphore>
#include <thread>
#include <unordered_map>

#include "net/deadline_io.hpp"
#include "store/access/lan_devices.hpp"
#include "store/access/sodium_tools.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "store/core/log.hpp"

namespace orvessa::net {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Serves JSON requests over TCP. start() runs the accept loop on its caller's thread, admit hands
// each connection to an idle or new worker thread, and serve reads one request, answers it and
// closes. handle turns exceptions into error responses. Except for registration, handle_checked
// keeps a fixed order: device approval, signature, time and nonce, the session's user, and only
// then a store call in its own transaction. Separate mutexes guard the thread counts, the sessions
// and the nonces. stop() ends the accept loop, and the destructor waits for the workers.
Json error_response(const std::string& message, const std::string& code = {}, const std::string& kind = {}) {
    Json response = {{"status", "error"}, {"message", message}};
    if (!code.empty()) response["code"] = code;
    if (!kind.empty()) response["error_kind"] = kind;
    return response;
}

// An accepted connection on its way to the thread that serves it.
struct Accepted {
    tcp protocol;
    // A bare descriptor that closes nothing by itself: whoever holds an Accepted has to assign it
    // to a socket or close it, exactly once.
    tcp::socket::native_handle_type handle;
};

// One login, held in memory only and bound to the machine that made it. last_used moves forward
// with each use, so the idle limit runs from the latest request and not from the login.
struct Session {
    std::string machine_id;
    int64_t user_id = 0;
    std::string username;
    Clock::time_point last_used;
};

// Gives nullptr for a missing key and for a value that is not a string, so callers treat a wrong
// type as absent. The result points into `object` and is valid only while that value stays
// unchanged.
const std::string* text_at(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

}  // namespace

// Detached worker threads hold a plain pointer to this object, so it may be destroyed only when
// both `active` and `threads` are zero.
struct LANServer::Impl {
    Impl(Database& database, LanServerOptions opts) : db(database), options(std::move(opts)) {}

    // Referenced and not owned: the database must outlive the server and its workers.
    Database& db;
    LanServerOptions options;

    asio::io_context accept_io;
    tcp::acceptor acceptor{accept_io};
    // Set once by stop() and not cleared again, so a stopped server cannot be started a second
    // time. Atomic because the accept handler reads it without state_mutex.
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    std::atomic<uint16_t> bound_port{0};

    // Guards the flags, counts and queue below. No method here holds two of the three mutexes at
    // once; code that has to would need a fixed locking order.
    std::mutex state_mutex;
    std::condition_variable state_changed;
    bool listening = false;
    bool finished = false;  // start() has returned (or failed)
    size_t active = 0;   // connections being served
    size_t threads = 0;  // serving threads, busy or waiting for a connection
    size_t idle = 0;     // threads waiting for a connection and not yet handed one
    std::deque<Accepted> waiting;
    std::condition_variable work_ready;

    // Request bytes held by all connections together. It limits the total memory, which the limit
    // per request alone would let grow with the number of connections.
    std::atomic<size_t> buffered{0};
    // At most two large requests are handled at a time; smaller ones do not pass through here.
    std::counting_semaphore<2> large_parses{2};

    mutable std::mutex session_mutex;
    std::unordered_map<std::string, Session> sessions;

    std::mutex nonce_mutex;
    std::unordered_map<std::string, int64_t> nonces;  // machine id + nonce -> timestamp
    // Counts the signed, timely requests that reach the nonce check, replays included, and sets
    // the rhythm of the clean-up.
    uint64_t nonce_inserts = 0;

    // ---- transport ----

    void accept_next() {
        // One accept is pending at a time, and its handler starts the next. That pending operation
        // is what keeps accept_io.run() in start() from returning, so a path that skips
        // accept_next ends the server.
        acceptor.async_accept([this](const asio::error_code& error, tcp::socket peer) {
            if (error == asio::error::operation_aborted || stopping) return;
            if (!error) admit(std::move(peer));
            accept_next();
        });
    }

    // One thread serves one connection at a time. A thread that finished its connection waits a while for the
    // next one instead of ending, so that its SQLite connection and prepared statements stay warm.
    void admit(tcp::socket peer) {
        Accepted accepted{tcp::v4(), -1};
        try {
            // assign in work needs the protocol again, since the bare descriptor does not carry
            // it.
            accepted.protocol = peer.local_endpoint().protocol();
        } catch (...) {
            return;  // the peer is already gone
        }
        // The limit check and the increment of `active` happen under one lock. The refusal is sent
        // with the lock still held, which is acceptable only because refuse_busy does not block.
        std::unique_lock lock(state_mutex);
        if (active >= options.max_connections) {
            refuse_busy(peer);
            return;
        }
        ++active;
        // The socket is tied to accept_io, while the worker runs a context of its own. Releasing
        // the descriptor lets it move from one to the other.
        accepted.handle = peer.release();
        if (idle > 0) {
            // Taken off here and not when the thread wakes. Otherwise a second connection arriving
            // in between would count on the same thread and wait in the queue with nobody free to
            // serve it.
            --idle;  // that waiting thread is now spoken for
            waiting.push_back(accepted);
            work_ready.notify_one();
            return;
        }
        // Counted before the thread exists, so that the destructor cannot see zero while one is
        // starting. The handler below takes both counts back if the thread cannot be created.
        ++threads;
        lock.unlock();
        try {
            std::thread([this, accepted] { work(accepted); }).detach();
        } catch (...) {
            ::close(accepted.handle);  // released but no thread took it
            std::lock_guard relock(state_mutex);
            --threads;
            --active;
            state_changed.notify_all();
        }
    }

    void work(Accepted accepted) {
        for (;;) {
            try {
                // Declared before the socket, so it is destroyed after it; a socket must not
                // outlive its context.
                asio::io_context io;
                tcp::socket socket(io);
                try {
                    socket.assign(accepted.protocol, accepted.handle);
                } catch (...) {
                    ::close(accepted.handle);
                    throw;
                }
                // Whatever serve throws is swallowed below: an exception leaving a detached thread
                // would end the process, and `active` still has to go down.
                serve(io, socket);
            } catch (...) {
            }
            std::unique_lock lock(state_mutex);
            --active;
            state_changed.notify_all();
            ++idle;
            // Ends on a handed-over connection, on stop() or after idle_thread_keep. The queue is
            // tested first afterwards, so a connection handed over just as the time ran out or the
            // server stopped is still served.
            work_ready.wait_for(lock, options.idle_thread_keep, [&] { return !waiting.empty() || stopping; });
            if (waiting.empty()) {
                // Only for a thread that got nothing. For one that takes a connection, admit has
                // already lowered `idle`.
                --idle;  // nobody handed this thread a connection: it ends
                --threads;
                state_changed.notify_all();
                return;
            }
            accepted = waiting.front();
            waiting.pop_front();
        }
    }

    static void refuse_busy(tcp::socket& peer) {
        asio::error_code ignored;
        std::string text = wire_text(error_response("server_busy", "server_busy"));
        // Non-blocking, so a peer that does not read cannot hold up the accept thread, which runs
        // this under state_mutex. The text may then be cut short or not sent at all.
        peer.non_blocking(true, ignored);
        peer.write_some(asio::buffer(text), ignored);
        peer.shutdown(tcp::socket::shutdown_both, ignored);
        peer.close(ignored);
    }

    // Gives back this connection's share of `buffered` on every way out of serve, exceptions
    // included.
    struct BufferedBytes {
        std::atomic<size_t>& total;
        size_t held = 0;
        ~BufferedBytes() { total -= held; }
    };

    void serve(asio::io_context& io, tcp::socket& socket) {
        // One deadline for the whole request and not one per read, so a peer that sends a byte now
        // and then gains no extra time.
        Clock::time_point deadline = Clock::now() + options.io_timeout;
        std::string request;
        std::array<char, 65536> chunk;
        BufferedBytes held{buffered};
        std::optional<Json> refusal;
        for (;;) {
            asio::error_code error;
            size_t n = 0;
            bool done = run_until(io, socket, deadline, [&](auto handler) { socket.async_read_some(asio::buffer(chunk), handler); },
                                  error, n);
            if (!done) return;  // the request did not arrive in time: closed without an answer
            if (n) {
                // Tested before appending, so `request` never grows beyond the limit.
                if (request.size() + n > options.max_request_bytes) {
                    refusal = error_response("request_too_large", "request_too_large");
                    break;
                }
                // Adds first and tests the new total, so that two threads cannot both pass on the
                // same old value. With a limit of 100 and 90 held, a chunk of 20 makes 110 and is
                // taken back at once. `held` grows only after the test, which keeps the destructor
                // from subtracting the chunk again.
                if (buffered.fetch_add(n) + n > options.max_buffered_bytes) {
                    buffered -= n;
                    refusal = error_response("server_busy", "server_busy");
                    break;
                }
                held.held += n;
                request.append(chunk.data(), n);
            }
            // A request has no length prefix: it ends when the client shuts down its sending side.
            if (error == asio::error::eof) break;
            if (error) return;
        }
        if (!refusal && request.empty()) return;  // an empty request is closed without an answer
        Json response;
        if (refusal) {
            response = std::move(*refusal);
        } else if (request.size() > options.large_request_bytes) {
            // The wait is bounded, so a queue of large requests ends in "server_busy" and not in
            // stuck threads. handle is noexcept, so the release after it is always reached.
            if (large_parses.try_acquire_for(options.io_timeout)) {
                response = handle(request);
                large_parses.release();
            } else {
                response = error_response("server_busy", "server_busy");
            }
        } else {
            response = handle(request);
        }
        // Frees the request's memory before the answer is written, since a slow reader can hold
        // this thread for another io_timeout.
        std::string().swap(request);
        std::string text = wire_text(response);
        asio::error_code error;
        size_t n = 0;
        if (!run_until(io, socket, Clock::now() + options.io_timeout,
                       [&](auto handler) { asio::async_write(socket, asio::buffer(text), handler); }, error, n))
            return;
        asio::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    // ---- one request ----

    Json handle(std::string_view text) noexcept {
        // Nothing may escape from this noexcept method, hence the final catch of everything. A
        // JSON parse error ends at std::exception and is answered with its text, without `code` or
        // `error_kind`.
        try {
            return handle_checked(text);
        } catch (const PermissionDenied& e) {
            return with_english(error_response(e.what(), e.code(), "permission"), e.english());
        } catch (const UserError& e) {
            return with_english(error_response(e.what(), e.code(), "user"), e.english());
        } catch (const ArgumentError& e) {
            return error_response(e.what(), "invalid_argument", "argument");
        } catch (const DatabaseError& e) {
            return error_response(e.what(), "database_error", "database");
        } catch (const std::exception& e) {
            return error_response(e.what());
        } catch (...) {
            return error_response("internal_error", "internal_error");
        }
    }

    static Json with_english(Json response, const std::string& english) {
        if (!english.empty()) response["english"] = english;
        return response;
    }

    Json handle_checked(std::string_view text) {
        // Comes before parsing because later steps, such as serialising and scrubbing, recurse
        // once per level and would use stack in proportion to the depth.
        if (!nesting_within(text, options.max_depth)) return error_response("request_too_deep", "request_too_deep");
        Json request = Json::parse(text);  // a parse error answers its text
        if (!request.is_object()) return error_response("invalid_request", "invalid_request");
        // Both pointers look into `request`, and `action` is still read after authentication, so
        // `request` must not be changed or moved from in between.
        const std::string* action = text_at(request, "action");
        const std::string* machine = text_at(request, "machine_id");
        std::string machine_id = machine ? *machine : std::string();

        // Handled before the device check, since a new device has neither an approval nor a secret
        // to sign with.
        if (action && *action == "register") return register_device(request);

        std::optional<LanDevice> device;
        // A failed lookup leaves `device` empty and is answered like an unapproved device.
        try {
            device = is_device_approved(machine_id);
        } catch (...) {
        }
        if (!device) return error_response("device_not_approved", "device_not_approved");
        if (!device->secret) return error_response("device_secret_missing", "device_secret_missing");

        std::string nonce;
        // Refusals up to this point go out without `auth`. The responses returned below are signed
        // over the request's nonce, which ties each answer to its own request.
        if (std::optional<Json> refused = authenticate(request, machine_id, *device->secret, nonce)) return *refused;

        Json response;
        // A request without a session runs as the anonymous actor, as a login must. One with an
        // unknown or expired session is refused and does not fall back to anonymous.
        Actor actor = Actor::anonymous(machine_id);
        if (const std::string* token = text_at(request, "session")) {
            std::optional<Actor> found = session_actor(*token, machine_id);
            if (!found) return sign(error_response("session_expired", "session_expired", "permission"), *device->secret, nonce);
            actor = *found;
        }
        if (!action) {
            response = error_response("unknown_action", "unknown_action");
        } else if (*action == "execute") {
            response = execute_query(actor, request);
        } else if (*action == "call") {
            response = call_method(actor, machine_id, request);
        } else if (*action == "logout") {
            if (const std::string* token = text_at(request, "session")) end_session(*token);
            response = {{"status", "success"}};
        } else {
            response = error_response("unknown_action", "unknown_action");
        }
        return sign(std::move(response), *device->secret, nonce);
    }

    Json sign(Json response, const std::string& secret, const std::string& nonce) {
        // The MAC covers the response without `auth`, so a client has to remove that key before
        // computing its own.
        response.erase("auth");
        std::string mac = response_mac(secret, nonce, wire_text(response));
        response["auth"] = Json{{"mac", mac}};
        return response;
    }

    // Returns the record and not a yes or no, because the caller needs its secret. Any status
    // other than exactly "approved" gives nullopt, as does an empty id.
    std::optional<LanDevice> is_device_approved(const std::string& machine_id) {
        if (machine_id.empty()) return std::nullopt;
        std::optional<LanDevice> device = find_lan_device(db, machine_id);
        if (!device || device->status != "approved") return std::nullopt;
        return device;
    }

    Json register_device(const Json& request) {
        // `device_info` is preferred for the id, with the top-level `machine_id` as fallback; a
        // `device_info` that is not an object counts as empty.
        Json info = request.contains("device_info") && request["device_info"].is_object() ? request["device_info"] : Json::object();
        const std::string* id = text_at(info, "machine_id");
        if (!id) id = text_at(request, "machine_id");
        const std::string* name = text_at(info, "device_name");
        LanRegistration registration = register_lan_device(db, id ? *id : std::string(), name ? *name : std::string(),
                                                           options.max_pending_devices);
        Json response = {{"status", "success"}, {"message", "registration_sent"}, {"device_status", registration.status}};
        if (!registration.pairing_code.empty()) response["pairing_code"] = registration.pairing_code;
        // This response does not pass through scrub_for_network, which would erase `device_secret`
        // before the device ever received it.
        if (registration.secret) response["device_secret"] = *registration.secret;
        return response;
    }

    // Checks the signature, then the time, then that the nonce is new; returns the refusal, if any.
    std::optional<Json> authenticate(Json& request, const std::string& machine_id, const std::string& secret,
                                     std::string& nonce_out) {
        auto auth = request.find("auth");
        if (auth == request.end() || !auth->is_object()) return error_response("bad_signature", "bad_signature");
        const std::string* nonce = text_at(*auth, "nonce");
        const std::string* mac = text_at(*auth, "mac");
        auto ts = auth->find("ts");
        // The upper bound on the nonce also bounds the memory each remembered entry takes.
        if (!nonce || !mac || ts == auth->end() || !ts->is_number_integer() || nonce->size() < 16 || nonce->size() > 64)
            return error_response("bad_signature", "bad_signature");
        int64_t stamp = ts->get<int64_t>();
        std::string nonce_text = *nonce, mac_text = *mac;
        // The MAC is computed over the parsed request written out again, not over the bytes
        // received. Spacing in the client's text therefore does not matter, but the values have to
        // come through parsing and writing unchanged.
        Json body = request;
        body.erase("auth");
        if (!mac_equal(request_mac(secret, stamp, nonce_text, wire_text(body)), mac_text))
            return error_response("bad_signature", "bad_signature");
        int64_t now = unix_seconds();
        int64_t skew = options.max_clock_skew.count();
        // With a skew of 300, a request stamped 1000 is accepted while the server's clock reads
        // 700 to 1300, both included. A stale answer carries the server's time so that the client
        // can tell how far apart the clocks are.
        if (stamp < now - skew || stamp > now + skew) {
            Json stale = error_response("stale_request", "stale_request");
            stale["server_time"] = now;
            return stale;
        }
        // Reached only with a valid signature and a timely stamp, so unsigned traffic cannot fill
        // the table.
        std::lock_guard lock(nonce_mutex);
        // Nonces older than the window can never be replayed (their timestamp is stale): forget them now and then.
        if (++nonce_inserts % 4096 == 0 || nonces.size() >= options.max_nonces) {
            // Uses the same bound as the stale test above: with a skew of 300, stamp 1000 is
            // dropped once the clock passes 1300. If the table is still full after that, the
            // request is refused, because dropping a live nonce would let its request be replayed.
            for (auto it = nonces.begin(); it != nonces.end();)
                it = it->second < now - skew ? nonces.erase(it) : std::next(it);
            if (nonces.size() >= options.max_nonces) return error_response("server_busy", "server_busy");
        }
        // emplace tests and records in one step under the lock, so of two identical requests
        // arriving together only one passes. The machine id in the key lets two devices use the
        // same nonce.
        if (!nonces.emplace(machine_id + "|" + nonce_text, stamp).second)
            return error_response("replayed_request", "replayed_request");
        nonce_out = nonce_text;
        return std::nullopt;
    }

    // ---- sessions ----

    std::optional<Actor> session_actor(const std::string& token, const std::string& machine_id) {
        std::lock_guard lock(session_mutex);
        auto found = sessions.find(token);
        if (found == sessions.end()) return std::nullopt;
        Session& session = found->second;
        if (session.machine_id != machine_id || Clock::now() - session.last_used > options.session_idle) {
            // Only expiry removes the session. A token shown by another machine is refused but
            // leaves the owner's session alone.
            if (session.machine_id == machine_id) sessions.erase(found);
            return std::nullopt;
        }
        session.last_used = Clock::now();
        return Actor::user(session.user_id, session.username, machine_id);
    }

    // `user` must hold an integer `id`; call_method checks that before calling.
    std::string open_session(const std::string& machine_id, const Json& user) {
        std::string token = random_hex(32);
        std::lock_guard lock(session_mutex);
        if (sessions.size() >= options.max_sessions) {
            Clock::time_point now = Clock::now();
            // Sessions past the idle limit go first, and a live one is dropped only if that frees
            // no room.
            for (auto it = sessions.begin(); it != sessions.end();)
                it = now - it->second.last_used > options.session_idle ? sessions.erase(it) : std::next(it);
            if (sessions.size() >= options.max_sessions) {
                // Drop the least recently used session rather than refuse a login.
                auto oldest = sessions.begin();
                for (auto it = sessions.begin(); it != sessions.end(); ++it)
                    if (it->second.last_used < oldest->second.last_used) oldest = it;
                sessions.erase(oldest);
            }
        }
        const std::string* name = text_at(user, "username");
        sessions[token] = Session{machine_id, user["id"].get<int64_t>(), name ? *name : std::string(), Clock::now()};
        return token;
    }

    void end_session(const std::string& token) {
        std::lock_guard lock(session_mutex);
        sessions.erase(token);
    }

    // ---- execute and call ----

    // Runs one store call; whatever transaction it leaves open is committed with the request, or rolled back
    // when it fails, so no request ever leaves the write lock held.
    template <class Work>
    Json in_request_transaction(Work work) {
        // The commit stands inside the try, so a commit that throws is rolled back and reported
        // like a failure of the work itself.
        Connection& connection = db.get_connection();
        try {
            Json result = work();
            commit_left_open(connection);
            return result;
        } catch (...) {
            roll_back_left_open(connection);
            throw;
        }
    }

    Json execute_query(const Actor& actor, const Json& request) {
        const std::string* query = text_at(request, "query");
        FixedStatement statement = query ? fixed_statement(*query) : FixedStatement::None;
        if (statement == FixedStatement::None) return error_response("sql_not_allowed", "sql_not_allowed");
        Json params = request.contains("params") ? request["params"] : Json::array();
        // A null `params` counts as an empty list, and the count check below then refuses it, as
        // each fixed statement takes one or two parameters.
        if (params.is_null()) params = Json::array();
        size_t expected = statement == FixedStatement::GetSetting ? 1 : 2;
        if (!params.is_array() || params.size() != expected)
            return error_response("wrong_parameter_count", "wrong_parameter_count");
        for (const Json& param : params)
            if (param.is_structured()) return error_response("invalid_parameter", "invalid_parameter");
        // Each fixed statement is the registered operation of the same meaning, called as the session's user,
        // so the registry decides who may read or write which setting.
        switch (statement) {
            case FixedStatement::GetSetting: {
                Json data = Json::array();
                // A secret setting answers with no rows, the same as one that does not exist, and
                // the store is not asked.
                if (params[0].is_string() && is_secret_setting(params[0].get<std::string>()))
                    return {{"status", "success"}, {"data", data}};
                Json value = in_request_transaction([&] { return db.call(actor, "get_setting", params, Json::object()); });
                // The registered operation returns a bare value, while the client expects rows.
                // "dark" becomes one row with a `value` column, and null becomes no row.
                if (!value.is_null()) data.push_back(Json{{"value", value}});
                return {{"status", "success"}, {"data", data}};
            }
            case FixedStatement::SetSetting:
                in_request_transaction([&] { return db.call(actor, "set_setting", params, Json::object()); });
                return {{"status", "success"}, {"affected", 1}};
            case FixedStatement::HasSeenMessage: {
                Json seen = in_request_transaction([&] { return db.call(actor, "has_user_seen_message", params, Json::object()); });
                Json data = Json::array();
                // The column is called "1" because that is the name SQLite gives the result of
                // SELECT 1.
                if (seen == true) data.push_back(Json{{"1", 1}});
                return {{"status", "success"}, {"data", data}};
            }
            case FixedStatement::MarkMessageSeen:
                in_request_transaction([&] { return db.call(actor, "mark_user_message_seen", params, Json::object()); });
                return {{"status", "success"}, {"affected", 1}};
            // Already refused above; listed so that the switch covers the whole enum.
            case FixedStatement::None: break;
        }
        return error_response("sql_not_allowed", "sql_not_allowed");
    }

    Json call_method(const Actor& actor, const std::string& machine_id, const Json& request) {
        const std::string* method = text_at(request, "method");
        if (!method || method->empty() || method->front() == '_') return error_response("invalid_method", "invalid_method");
        // Refused by name before the registry is asked, so registering an operation under either
        // name would not open it to the network.
        if (*method == "get_connection" || *method == "close_connection")
            return error_response("method_not_allowed", "method_not_allowed");
        if (!operations().find(*method)) return error_response("unknown_method:" + *method, "unknown_method");
        Json args = request.contains("args") ? request["args"] : Json::array();
        Json kwargs = request.contains("kwargs") ? request["kwargs"] : Json::object();
        // A client may send null for no arguments; it is handled like a missing key.
        if (args.is_null()) args = Json::array();
        if (kwargs.is_null()) kwargs = Json::object();
        // Secrets never travel: a secret setting reads as missing over the network, for everyone.
        if (*method == "get_setting") {
            // The setting's name may come by position or by name, so both are looked at: args
            // ["api_key"] and kwargs {"key": "api_key"} each answer null. With both present, the
            // position wins.
            Json key = args.is_array() && !args.empty() ? args[0] : kwargs.is_object() ? kwargs.value("key", Json()) : Json();
            if (key.is_string() && is_secret_setting(key.get<std::string>())) return {{"status", "success"}, {"result", nullptr}};
        }
        Json result = in_request_transaction([&] { return db.call(actor, *method, args, kwargs); });
        Json response = {{"status", "success"}};
        // A session is opened only when the login call returned an object with an integer id; any
        // other result goes back without a token.
        if ((*method == "verify_login" || *method == "verify_login_with_access_code") && result.is_object() &&
            result.contains("id") && result["id"].is_number_integer())
            response["session"] = open_session(machine_id, result);
        // Works on the result alone, after the store call has been committed, so it changes what
        // is sent and not what is stored.
        scrub_for_network(result);
        response["result"] = std::move(result);
        return response;
    }
};

LANServer::LANServer(Database& db, LanServerOptions options) : m(std::make_unique<Impl>(db, std::move(options))) {}

// The options are built in a lambda because a delegating constructor has to pass them in its
// initialiser. All but host and port keep their defaults.
LANServer::LANServer(Database& db, std::string host, uint16_t port) : LANServer(db, [&] {
    LanServerOptions options;
    options.host = std::move(host);
    options.port = port;
    return options;
}()) {}

LANServer::~LANServer() {
    stop();
    std::unique_lock lock(m->state_mutex);
    // Requests in progress run to their end first. The `running` test lets a server that was never
    // started go without waiting for a start() that will not come.
    m->state_changed.wait(lock, [&] { return m->active == 0 && m->threads == 0 && (m->finished || !m->running); });
}

// Blocks its caller until stop() is called or setup fails, so it usually needs a thread of its
// own. Errors are logged and not thrown; the steps after the catch run either way, and setting
// `finished` wakes a caller in wait_until_listening.
void LANServer::start() {
    {
        std::lock_guard lock(m->state_mutex);
        m->finished = false;
    }
    try {
        if (m->stopping) throw std::runtime_error("the server was stopped");
        tcp::endpoint endpoint(asio::ip::make_address(m->options.host), m->options.port);
        m->acceptor.open(endpoint.protocol());
        // Has to be set before bind to have an effect. It lets a restarted program take the port
        // while old connections still linger in the system.
        m->acceptor.set_option(tcp::acceptor::reuse_address(true));
        m->acceptor.bind(endpoint);
        m->acceptor.listen(m->options.backlog);
        // Read back from the socket because port 0 in the options lets the system choose one.
        m->bound_port = m->acceptor.local_endpoint().port();
        m->running = true;
        {
            std::lock_guard lock(m->state_mutex);
            m->listening = true;
            m->state_changed.notify_all();
        }
        if (!m->options.quiet)
            log::debug("", "LAN Server started on " + m->options.host + ":" + std::to_string(m->bound_port));
        m->accept_next();
        m->accept_io.run();
    } catch (const std::exception& error) {
        log::error("Error starting LAN Server", error.what());
    }
    asio::error_code ignored;
    m->acceptor.close(ignored);
    m->running = false;
    std::lock_guard lock(m->state_mutex);
    m->finished = true;
    m->listening = false;
    m->state_changed.notify_all();
}

void LANServer::stop() {
    {
        std::lock_guard lock(m->state_mutex);
        // Set under the mutex so that a worker between testing its condition and falling asleep
        // cannot miss the notification.
        m->stopping = true;
        m->work_ready.notify_all();  // threads waiting for a connection end
    }
    asio::post(m->accept_io, [this] {
        asio::error_code ignored;
        m->acceptor.close(ignored);
    });
    // Makes run() in start() return, and start() then closes the acceptor on its own thread.
    // Connections already accepted are not cut off.
    m->accept_io.stop();
}

bool LANServer::wait_until_listening(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m->state_mutex);
    // Also ends when start() has failed, so the caller gets false at once and does not sit out the
    // timeout.
    m->state_changed.wait_for(lock, timeout, [&] { return m->listening || m->finished; });
    return m->listening;
}

// Zero until the acceptor is bound; the last value stays after a stop.
uint16_t LANServer::port() const { return m->bound_port; }
bool LANServer::is_running() const { return m->running; }
size_t LANServer::active_connections() const {
    std::lock_guard lock(m->state_mutex);
    return m->active;
}
size_t LANServer::session_count() const {
    std::lock_guard lock(m->session_mutex);
    // Includes sessions past the idle limit that nobody has used or cleared since.
    return m->sessions.size();
}

// Takes the same path as a request from a socket, signature and session included, but without the
// limits that serve puts on size, memory and time.
Json LANServer::handle_request(std::string_view request_text) { return m->handle(request_text); }

}  // namespace orvessa::net
