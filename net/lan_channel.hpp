// The sealed LAN channel: every exchange is encrypted and authenticated to the server's pinned key, with the
// protocol's JSON messages unchanged inside.
//
// Request:  "OVS1" | client's one-time X25519 public key (32) | nonce (24) | XChaCha20-Poly1305(request)
// Response: "OVS1" | nonce (24) | XChaCha20-Poly1305(response)
// The keys come from crypto_kx between the client's one-time key and the server's long-term key: only the
// holder of the server's secret key reads a request or writes an answer the client accepts. The one exchange
// left in clear is {"action": "server_key"}, which answers the server's public key for a first pinning; any
// other clear request is refused, and a clear answer is only ever an error.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa::net {

inline constexpr std::string_view kSealedMagic = "OVS1";

// The two directions' keys of one exchange.
struct ChannelKeys {
    std::array<unsigned char, 32> receive{};
    std::array<unsigned char, 32> send{};
};

bool is_sealed(std::string_view bytes);

// Client side: seals `plain` for the server whose public key is `server_public_hex`; `keys` then open the answer.
// nullopt when the key is not 64 hexadecimal digits.
std::optional<std::string> seal_request(const std::string& server_public_hex, std::string_view plain, ChannelKeys& keys);
// Server side: opens a sealed request with the server's key pair; nullopt when it was not sealed to this server
// or was altered.
std::optional<std::string> open_request(const std::array<unsigned char, 32>& server_public,
                                        const std::array<unsigned char, 32>& server_secret, std::string_view frame,
                                        ChannelKeys& keys);

// Either side: seals an answer with `keys.send`, and opens one with `keys.receive`.
std::string seal_message(const ChannelKeys& keys, std::string_view plain);
std::optional<std::string> open_message(const ChannelKeys& keys, std::string_view frame);

}  // namespace orvessa::net
