// The one LAN server of the process, switched on and off from the settings (or anything else that hosts it).
#pragma once
#include <string>

#include "net/lan_server.hpp"

namespace orvessa::net {

class LanServerSwitch {
public:
    // Creates the server when none exists and starts it on a background thread; false (with the error
    // printed by the server) when it could not listen.
    bool turn_on(Database& db, LanServerOptions options = {});
    // Stops and forgets the server; waits for the connections it was serving.
    void turn_off();
    bool is_on() const;
    uint16_t port() const;

    ~LanServerSwitch();

private:
    struct Running;
    Running* m_running = nullptr;
};

LanServerSwitch& lan_server_switch();

// The port the server listens on: ORVESSA_LAN_PORT when set (two stores on one machine, tests), else 5000.
uint16_t configured_lan_port();

// The address of the interface that leads to the outside network, "127.0.0.1" when there is none.
std::string outward_address();

}  // namespace orvessa::net
