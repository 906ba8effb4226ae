// The LAN server's key pair, made once per store.
#include "store/access/lan_server_key.hpp"

#include <sodium.h>

#include <optional>
#include <stdexcept>

#include "store/access/sodium_tools.hpp"
#include "store/core/database.hpp"

namespace orvessa {

namespace {

// Loads a store's key pair and creates it when no readable one is stored. Only the secret half is
// saved, as hex in a setting; the public half is derived from it on each call, so the two cannot
// disagree.
constexpr const char* kSetting = "lan_server_secret_key";

bool from_hex(const std::string& hex, std::array<unsigned char, 32>& out) {
    size_t length = 0;
    // The length check catches short input: 62 digits decode without error but give only 31 bytes.
    return sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &length, nullptr) == 0 &&
           length == out.size();
}

}  // namespace

std::string LanServerKey::public_hex() const {
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, public_key.data(), public_key.size());
    return hex;
}

LanServerKey lan_server_key(Database& db) {
    ensure_sodium();
    LanServerKey key;
    std::optional<std::string> stored = db.get_setting(kSetting);
    // An unreadable value is replaced like a missing one, which changes the public key and with it
    // every pairing code.
    if (!stored || !from_hex(*stored, key.secret_key)) {
        randombytes_buf(key.secret_key.data(), key.secret_key.size());
        char hex[65];
        sodium_bin2hex(hex, sizeof hex, key.secret_key.data(), key.secret_key.size());
        db.set_setting(kSetting, std::string(hex));
        sodium_memzero(hex, sizeof hex);
    }
    if (crypto_scalarmult_base(key.public_key.data(), key.secret_key.data()) != 0)
        throw std::runtime_error("the LAN server key is not usable");
    return key;
}

}  // namespace orvessa
