// The LAN server's own key pair (X25519): a client pins the public half when it first meets the server, and
// every exchange after that is sealed to it. The secret half never leaves this store.
#pragma once
#include <array>
#include <string>

namespace orvessa {

class Database;

struct LanServerKey {
    std::array<unsigned char, 32> public_key{};
    std::array<unsigned char, 32> secret_key{};
    std::string public_hex() const;
};

// Made on first use and kept in the setting `lan_server_secret_key` (guarded, and scrubbed from the network).
LanServerKey lan_server_key(Database& db);

}  // namespace orvessa
