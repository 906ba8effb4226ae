// The live pull from a fingerprint terminal on the network. The store knows only this interface; the device layer
// installs the client that speaks the terminal's protocol (a store built without it reports so).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::hr {

struct TerminalEndpoint {
    std::string address;
    int port = 4370;
    long password = 0;  // the terminal's numeric communication key; 0 when none is set
    double timeout_seconds = 8;
};

struct TerminalRecord {
    std::string user_id;    // the user's number on the terminal
    std::string timestamp;  // YYYY-MM-DD HH:MM:SS
    int punch = 0;          // 0 check-in, 1 check-out, 4 overtime-out, others
};

// Connects, disables the terminal while reading, reads every attendance record, re-enables it and disconnects,
// whatever happens. Throws std::exception with a readable reason on any failure.
using TerminalReader = std::function<std::vector<TerminalRecord>(const TerminalEndpoint&)>;

// Installs (or, with an empty function, removes) the terminal client. Call before threads start.
void set_terminal_reader(TerminalReader reader);

// The result map of a pull: ok, message, inserted, synced_days and, on success, from_date and to_date.
Json sync_biometric_device_logs(Database& db);

// The event a punch code stands for: 0 in; 1 and 4 out; anything else auto.
std::string punch_event(int punch);

}  // namespace orvessa::hr
