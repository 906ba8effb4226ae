// orvessa-cli: the scriptable door to the store. Every registered operation is callable from a terminal.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <thread>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/workstation_id.hpp"
#include "devices/biometric/zk_terminal_client.hpp"
#include "cli/ecommerce_commands.hpp"
#include "cli/assistant_command.hpp"
#include "cli/receipt_commands.hpp"
#include "devices/printing/workstation_printer.hpp"
#include "devices/export/workbook_reader.hpp"
#include "net/lan_server.hpp"
#include "net/remote_database.hpp"
#include "store/core/backup.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/paths.hpp"
#include "store/system/demo_store.hpp"

using namespace orvessa;

namespace {

// Exit codes let a script tell the cases apart: 1 when the command was understood but refused or
// failed, 2 when the command line itself was wrong.
constexpr int kRefused = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "usage: orvessa-cli [--db PATH | --remote HOST[:PORT] [--data-dir DIR]] [--as USERNAME] COMMAND\n"
    "  --as USERNAME  call operations as that user, with that user's rights; the password is read from\n"
    "                 ORVESSA_PASSWORD or, when it is not set, from the first line of standard input.\n"
    "                 Without --as the command acts as the store's local owner.\n"
    "  init                                 open the store and create or upgrade its schema\n"
    "  ops                                  list every operation with its parameters, defaults and right\n"
    "  call NAME [ARGS_JSON [KWARGS_JSON]]  run an operation; prints its JSON result\n"
    "  backup [--to DIR]                    write a consistent copy of the store\n"
    "  restore FILE --yes                   replace the store with a backup (the current one is kept beside it)\n"
    "  demo-seed                            fill a new store with a demo shop and print how to log in\n"
    "  serve-lan [--host H] [--port N]      serve the store to approved LAN devices (port 5000) until stopped\n"
    "  print-receipt INVOICE_ID [--printer TARGET]  print an invoice as the till does (TARGET: tcp:HOST[:PORT],\n"
    "                 a device or file path, or a spooler queue; without it, `printer_name` of this machine's\n"
    "                 local_config.json, else the store's setting); prints the outcome as JSON\n"
    "  assistant [--execute] [--token TOKEN] \"TEXT\"  classify a request for the assistant and print it with its plan\n"
    "                 as JSON; --execute runs it as the user (or the owner) with the consent of the Execute button,\n"
    "                 TOKEN being a manager's approval when one was asked for\n"
    "  assistant --image FILE [--supplier NAME] [--execute]  read a photographed purchase document; --execute books it\n"
    "  receipt-bytes INVOICE_ID [--png FILE]  write the invoice's raw receipt stream (ESC/POS) to standard output,\n"
    "                 or a picture of what the receipt printer prints from it\n"
    "  ecommerce test|import|export-stock|orders|products [--search TEXT] [--branch N]  the web store engine on\n"
    "                 the store's settings; prints its answer (or the store's orders and products) as JSON\n"
    "  --remote HOST[:PORT]  act as a LAN client of that server: `register` announces this machine (its\n"
    "                 identifier and secret live in the data folder, DIR or the default one), `call` forwards\n"
    "                 an operation (as --as USERNAME, logged in on the server, or anonymously).\n";

// Returns the exit code so that a caller can report and leave in one statement. An empty problem
// prints the usage text alone, which is what main wants when no command is given.
int usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "orvessa-cli: " << problem << "\n";
    std::cerr << kUsageText;
    return kUsage;
}

bool parse_json_argument(const std::string& text, const char* what, Json& out) {
    // The false turns off the parser's exceptions: malformed text yields a discarded value
    // instead. The output is overwritten even then, so callers must stop when this returns false.
    out = Json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        std::cerr << "orvessa-cli: " << what << " is not valid JSON: " << text << "\n";
        return false;
    }
    return true;
}

std::string access_text(const Access& access) {
    switch (access.kind) {
        case Access::Kind::Anyone: return "anyone";
        case Access::Kind::LoggedIn: return "logged in";
        // A permission is shown under its own name, so the listing tells which right an operation
        // asks for.
        case Access::Kind::Permission: return access.permission;
        case Access::Kind::LocalOwner: return "local owner";
    }
    return "";
}

std::string read_password() {
    // The variable wins as soon as it is set, even to an empty string; standard input is then left
    // unread.
    if (const char* from_env = std::getenv("ORVESSA_PASSWORD")) return from_env;
    std::string password;
    std::getline(std::cin, password);
    // getline removes the newline only, so a line ending in CR LF would otherwise leave a stray
    // character in the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

// Signs in USERNAME through the store's own login; the password never appears on the command line.
bool sign_in(Database& db, const std::string& username, Actor& actor, std::string* role = nullptr) {
    std::string password = read_password();
    // The login runs as an anonymous actor because no user is known yet. An answer that is not an
    // object with an id counts as a failed login.
    Json user = db.call(Actor::anonymous(), "verify_login", Json::array({username, password}), Json::object());
    if (!user.is_object() || !user.contains("id")) {
        std::cerr << "orvessa-cli: login failed for " << username << "\n";
        return false;
    }
    // The actor changes only after a successful login. Callers pass one that starts as the local
    // owner, so they must leave on false rather than carry on with the owner's rights.
    actor = Actor::user(user["id"].get<int64_t>(), username);
    // Only the assistant asks for the role; the other callers leave the pointer null.
    if (role) *role = user.value("role", std::string());
    return true;
}

// Reads the registry alone, so it needs no store and no login. An operation with one required and
// one defaulted parameter prints as `name(a, b=1)  [logged in]`.
int list_operations() {
    for (const Operation* operation : operations().all()) {
        std::cout << operation->name << "(";
        for (size_t i = 0; i < operation->params.size(); ++i) {
            const Param& param = operation->params[i];
            std::cout << (i ? ", " : "") << param.name;
            if (param.default_value) std::cout << "=" << param.default_value->dump();
        }
        std::cout << ")  [" << access_text(operation->access) << "]\n";
    }
    return 0;
}

// Both argument sets start out empty, so a bare name is a complete call. Exceptions from the
// operation are not handled here: main turns them into a message and an exit code.
int call_operation(Database& db, const Actor& actor, const std::vector<std::string>& rest) {
    if (rest.empty()) return usage("call needs an operation name");
    if (rest.size() > 3) return usage("call takes at most NAME, ARGS_JSON and KWARGS_JSON");
    Json args = Json::array(), kwargs = Json::object();
    if (rest.size() > 1 && !parse_json_argument(rest[1], "ARGS_JSON", args)) return kUsage;
    if (rest.size() > 2 && !parse_json_argument(rest[2], "KWARGS_JSON", kwargs)) return kUsage;
    // "{}" as positional arguments means "none", as scripts often write it.
    if (args.is_object() && args.empty()) args = Json::array();
    // This check comes after the empty object has been replaced, so `{}` passes while an object
    // with members is refused.
    if (!args.is_array()) return usage("ARGS_JSON must be a JSON array");
    if (!kwargs.is_object()) return usage("KWARGS_JSON must be a JSON object");
    Json result = db.call(actor, rest[0], args, kwargs);
    std::cout << result.dump() << std::endl;
    return 0;
}

int backup(Database& db, const std::vector<std::string>& rest) {
    fs::path folder;
    if (rest.size() == 2 && rest[0] == "--to") {
        folder = rest[1];
    } else if (rest.empty()) {
        // With no arguments the destination comes from the store's own configuration. In both
        // cases the path of the new copy is printed, so that a script can pick it up.
        folder = configured_backup_folder(db);
    } else {
        return usage("backup takes only --to DIR");
    }
    std::cout << create_backup(db, folder).string() << std::endl;
    return 0;
}

// Replaces the store with a backup file; the file is checked first and the current store kept beside it.
int restore(Database& db, const std::vector<std::string>& rest) {
    // The order is fixed, file first and --yes second, and there is no prompt: without the flag
    // the store is left alone.
    if (rest.size() != 2 || rest[1] != "--yes")
        return usage("restore FILE --yes replaces the whole store with FILE (a safety copy is kept)");
    RestoreOutcome outcome = restore_from_file(db, rest[0]);
    std::cout << "restored " << rest[0] << "\nsafety copy: " << outcome.safety_copy.string() << std::endl;
    return 0;
}

// Serves the store until SIGINT or SIGTERM; the signals are taken by this thread alone.
int serve_lan(Database& db, const std::vector<std::string>& rest) {
    net::LanServerOptions options;
    // Options are read two words at a time, so an option at the end with no value is reported and
    // not ignored.
    for (size_t i = 0; i < rest.size(); i += 2) {
        if (i + 1 >= rest.size()) return usage("serve-lan: " + rest[i] + " needs a value");
        if (rest[i] == "--port") {
            int port = 0;
            try {
                port = std::stoi(rest[i + 1]);
            } catch (...) {
                // Text that is no number becomes -1 and falls into the range check below, so `abc`
                // and 70000 get the same message.
                port = -1;
            }
            if (port < 0 || port > 65535) return usage("serve-lan: --port takes 0 ... 65535");
            options.port = static_cast<uint16_t>(port);
        } else if (rest[i] == "--host") {
            options.host = rest[i + 1];
        } else {
            return usage("serve-lan takes --host and --port");
        }
    }
    db.initialize();
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts, so every thread inherits it
    net::LANServer server(db, options);
    // The server gets a thread of its own because this one has to wait for the signals.
    std::thread serving([&] { server.start(); });
    if (!server.wait_until_listening(std::chrono::seconds(10))) {
        // Stopping and joining must come before the return: destroying a std::thread that is still
        // joinable ends the whole process.
        server.stop();
        serving.join();
        return kRefused;
    }
    int received = 0;
    // Both signals are blocked, so one that arrived during start-up stays pending and is collected
    // here instead of killing the process. The server is then stopped before the join, which waits
    // for start() to return.
    sigwait(&signals, &received);
    server.stop();
    serving.join();
    std::cout << "LAN Server stopped" << std::endl;
    return 0;
}

// A LAN client from the terminal: this machine's identifier and device secret live in the data folder.
int run_remote(const std::string& address, const fs::path& folder, const std::optional<std::string>& as_user,
               const std::string& command, const std::vector<std::string>& rest) {
    std::string host = address;
    uint16_t port = net::kDefaultLanPort;
    // A port is split off only when there is exactly one colon: `till:5001` gives host till and
    // port 5001. An address with several colons, as in IPv6, is kept whole and uses the default
    // port.
    if (auto colon = address.rfind(':'); colon != std::string::npos && address.find(':') == colon) {
        host = address.substr(0, colon);
        port = static_cast<uint16_t>(std::stoi(address.substr(colon + 1)));
    }
    // The folder has to exist before the identifier and the local configuration are looked up in
    // it.
    fs::create_directories(folder);
    std::string machine_id = workstation_id(folder);
    Json config = read_local_config(folder);
    std::string secret = config.value("lan_device_secret", std::string());
    net::RemoteOptions options;
    options.port = port;
    // A machine with no stored secret registers even when the command is call; one that has a
    // secret registers again only when told to.
    options.register_now = command == "register" || secret.empty();
    options.server_key = config.value("lan_server_key", std::string());
    // The key handed to this callback is saved under the same name that was read just above, so
    // the next run starts with it. The callback refers to the folder by reference, which holds
    // because the client does not outlive this function.
    options.on_server_key = [&](const std::string& key) {
        update_local_config(folder, [&](Json& c) { c["lan_server_key"] = key; });
    };
    // An issued secret is written to the configuration as it arrives. The next run finds it there
    // and does not have to register for a call.
    net::RemoteDatabase remote(host, machine_id, secret, [&](const std::string& issued) {
        update_local_config(folder, [&](Json& c) { c["lan_device_secret"] = issued; });
    }, options);
    if (command == "register") {
        Json answer = options.register_now ? remote.register_device() : Json();
        // Any status other than success is a refusal, and the server's own message is shown when
        // it sends one.
        if (answer.value("status", "") != "success") {
            std::cerr << "orvessa-cli: " << answer.value("message", std::string("registration failed")) << "\n";
            return kRefused;
        }
        std::cout << Json{{"machine_id", machine_id}, {"device_status", answer["device_status"]},
                          {"pairing_code", remote.pairing_code()}, {"has_secret", remote.has_secret()}}
                         .dump()
                  << std::endl;
        return 0;
    }
    if (command != "call") return usage("with --remote, the commands are register and call");
    // The machine identifier goes with the actor in both cases, anonymous or signed in.
    Actor actor = Actor::anonymous(machine_id);
    if (as_user) {
        // The password is checked by the server, through the same verify_login operation that a
        // local sign-in uses.
        Json user = remote.call(actor, "verify_login", Json::array({*as_user, read_password()}), Json::object());
        if (!user.is_object() || !user.contains("id")) {
            std::cerr << "orvessa-cli: login failed for " << *as_user << "\n";
            return kRefused;
        }
        actor = Actor::user(user["id"].get<int64_t>(), *as_user, machine_id);
    }
    if (rest.empty()) return usage("call needs an operation name");
    if (rest.size() > 3) return usage("call takes at most NAME, ARGS_JSON and KWARGS_JSON");
    Json args = Json::array(), kwargs = Json::object();
    if (rest.size() > 1 && !parse_json_argument(rest[1], "ARGS_JSON", args)) return kUsage;
    if (rest.size() > 2 && !parse_json_argument(rest[2], "KWARGS_JSON", kwargs)) return kUsage;
    // The same allowance as for a local call: an empty object stands for no positional arguments.
    if (args.is_object() && args.empty()) args = Json::array();
    Json result = remote.call(actor, rest[0], args, kwargs);
    // The login was made for this one call, so it is closed before the result is printed. An
    // anonymous call has nothing to close.
    if (as_user) remote.logout(actor);
    std::cout << result.dump() << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Both installers run before any command is read, so they are in place for every path below.
    devices::install_zk_terminal_client();
    devices::install_workbook_reader();
    std::vector<std::string> words(argv + 1, argv + argc);
    std::string db_path;
    std::optional<std::string> as_user;
    std::string remote, data_dir;
    // Global options count only in front of the command, since the loop stops at the first other
    // word. `--db x call ping` leaves `call ping`, and a repeated option keeps its last value.
    while (words.size() >= 2 &&
           (words[0] == "--db" || words[0] == "--as" || words[0] == "--remote" || words[0] == "--data-dir")) {
        // The chain picks the variable to fill. emplace() runs only in the last branch, so as_user
        // stays empty unless --as was given, and later code can tell a missing user from an empty
        // name.
        std::string& target = words[0] == "--db"       ? db_path
                              : words[0] == "--remote" ? remote
                              : words[0] == "--data-dir" ? data_dir
                                                         : as_user.emplace();
        target = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    if (words.empty()) return usage("");
    std::string command = words[0];
    std::vector<std::string> rest(words.begin() + 1, words.end());

    try {
        // Answered before a store is opened, because the list does not depend on one.
        if (command == "ops") return list_operations();
        // The remote path leaves before the local Database is built, so --db has no effect
        // together with --remote.
        if (!remote.empty())
            return run_remote(remote, data_dir.empty() ? data_folder() : fs::path(data_dir), as_user, command, rest);
        const bool receipt_command = command == "print-receipt" || command == "receipt-bytes";
        const bool ecommerce = command == "ecommerce";
        // Names are checked before the Database is built, so a mistyped command is reported
        // without opening a store. A new command has to be added here as well as to the dispatch
        // below.
        if (command != "init" && command != "call" && command != "backup" && command != "restore" && command != "serve-lan" &&
            command != "demo-seed" && command != "assistant" && !receipt_command && !ecommerce)
            return usage("unknown command: " + command);
        Database db = db_path.empty() ? Database() : Database(db_path);
        if (command == "init") {
            db.initialize();
            std::cout << db.db_path() << std::endl;
            return 0;
        }
        if (command == "demo-seed") {
            // Seeding always works as the local owner, so a user name is refused rather than
            // silently dropped.
            if (as_user) return usage("demo-seed acts as the local owner");
            db.initialize();
            DemoStoreSummary demo = seed_demo_store(db);
            std::cout << "Demo store ready: " << db.db_path() << "\n"
                      << "  " << demo.products << " products, " << demo.customers << " customers, " << demo.branches
                      << " branches (ILS and USD)\n"
                      << "  Log in as admin or cashier, password: " << kDemoPassword << "\n"
                      << "  First sale: Ctrl+P opens the till, scan " << demo.cashier_barcode
                      << " (its carton: " << demo.carton_barcode << "), F10 takes cash." << std::endl;
            return 0;
        }
        if (command == "call" || receipt_command || ecommerce) {
            // Without --as these commands keep the owner's rights. With it, a failed login ends
            // here, its message already printed by sign_in.
            Actor actor = Actor::local_owner();
            if (as_user && !sign_in(db, *as_user, actor)) return kRefused;
            if (command == "print-receipt") {
                // The printer of this machine has to be set before the receipt command runs.
                // --data-dir picks the folder it is read from, even without --remote.
                devices::set_workstation_printer(
                    devices::read_workstation_printer(data_dir.empty() ? data_folder() : fs::path(data_dir)));
                return print_receipt_command(db, actor, rest);
            }
            if (command == "receipt-bytes") return receipt_bytes_command(db, actor, rest);
            if (ecommerce) return ecommerce_command(db, actor, rest);
            return call_operation(db, actor, rest);
        }
        if (command == "assistant") {
            // The assistant needs the role beside the actor, so sign_in fills in both.
            ai::AssistantUser user = ai::AssistantUser::local_owner();
            if (as_user && !sign_in(db, *as_user, user.actor, &user.role)) return kRefused;
            return assistant_command(db, user, rest);
        }
        if (command == "serve-lan") {
            if (as_user) return usage("serve-lan acts as the local owner; its clients log in themselves");
            return serve_lan(db, rest);
        }
        // A backup or a restore works on the file itself: only whoever can open the file may do it.
        if (as_user) return usage(command + " acts as the local owner; --as applies to call and assistant only");
        // The name check above and the returns since then leave just restore and backup here,
        // which is why the last line needs no test.
        if (command == "restore") return restore(db, rest);
        return backup(db, rest);
    } catch (const ArgumentError& error) {
        // Wrong arguments share the usage exit code, whether this program or an operation noticed
        // them.
        std::cerr << "orvessa-cli: " << error.what() << "\n";
        return kUsage;
    } catch (const UserError& error) {
        // The English text follows after a slash when there is one, and the code comes last in
        // brackets.
        std::cerr << error.what() << (error.english().empty() ? "" : " / " + error.english()) << " [" << error.code()
                  << "]\n";
        return kRefused;
    } catch (const std::exception& error) {
        // The general handler has to stay last: placed earlier, it would also catch the exception
        // types derived from it.
        std::cerr << error.what() << "\n";
        return kRefused;
    }
}
