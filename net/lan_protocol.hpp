// The LAN wire format and what this program adds to it: signatures, fixed statements, scrubbing.
//
// A request is one JSON object (the keys `action`, `machine_id`, `device_info`, `query`, `params`,
// `method`, `args`, `kwargs`) plus, for every action but "register":
//   `auth`    {"ts": seconds since 1970 (UTC), "nonce": 32 hex digits, "mac": 64 hex digits}
//   `session` the token a login answered (absent before login)
// mac = HMAC-SHA-256(device secret, "orvessa-lan-1|" ts "|" nonce "|" body), where body is the request object
// without `auth`, written as compact JSON. A response may add `code` (stable error code), `error_kind`,
// `session`, `device_secret` and `pairing_code` (first registration), `server_time` (stale requests) and
// `auth` {"mac"} = HMAC-SHA-256(secret, "orvessa-lan-1-response|" request nonce "|" response without auth).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa::net {

inline constexpr uint16_t kDefaultLanPort = 5000;

// Compact JSON; bytes that are not UTF-8 are replaced rather than thrown on (error texts may quote input).
std::string wire_text(const Json& value);

// False when arrays and objects nest deeper than `max_depth` (checked on the raw text, before parsing).
bool nesting_within(std::string_view text, int max_depth);

// Seconds since 1970 in UTC (the signatures' time base).
int64_t unix_seconds();
std::string random_nonce();

std::string request_mac(const std::string& secret_hex, int64_t ts, const std::string& nonce, std::string_view body);
std::string response_mac(const std::string& secret_hex, const std::string& nonce, std::string_view body);
// Constant-time comparison of two hexadecimal MACs.
bool mac_equal(std::string_view expected, std::string_view given);

// Adds `auth` to a request (which must already hold every other key, `machine_id` included); returns the nonce.
std::string sign_request(Json& request, const std::string& secret_hex, int64_t ts);

// The statements that RemoteDatabase itself sends through "execute"; the server runs no other SQL.
enum class FixedStatement { None, GetSetting, SetSetting, HasSeenMessage, MarkMessageSeen };
inline constexpr const char* kGetSettingSql = "SELECT value FROM settings WHERE key = ?";
inline constexpr const char* kSetSettingSql = "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)";
inline constexpr const char* kHasSeenSql =
    "SELECT 1 FROM user_seen_messages WHERE user_id = ? AND message_key = ? LIMIT 1";
inline constexpr const char* kMarkSeenSql = "INSERT OR IGNORE INTO user_seen_messages (user_id, message_key) VALUES (?, ?)";
// Matches ignoring case, runs of white space and a final ";".
FixedStatement fixed_statement(std::string_view sql);

// Settings whose values never travel over the network (passwords, keys, tokens, login codes).
bool is_secret_setting(std::string_view key);
// Removes `password_hash` and secrets from anything about to be sent: keys of that name anywhere, and the
// value of {key, value} rows whose key is a secret setting.
void scrub_for_network(Json& value);

}  // namespace orvessa::net
