// Signing, fixed statements and scrubbing of the LAN protocol.
#include "net/lan_protocol.hpp"

#include <sodium.h>

#include <array>
#include <chrono>
#include <nlohmann/json.hpp>
#include <vector>

#include "store/access/sodium_tools.hpp"
#include "store/core/text.hpp"

namespace orvessa::net {

// Holds the rules that both ends of the LAN protocol have to apply alike: the JSON text, the MACs
// over it, and the recognition of permitted SQL and secret settings. sign_request drops an old
// auth, serialises the rest with wire_text and signs that text, so a verifier must also remove
// auth and serialise the same way to reach the same MAC. Statements and setting names are both
// compared in lower case.
std::string wire_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// One pass counts open brackets and skips strings, so brackets inside quotes do not add depth.
// With max_depth 2, [[1]] passes and [[[ fails at its third bracket. Unbalanced text is not
// refused here; that is left to the parser.
bool nesting_within(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            // A backslash covers exactly one character, so an escaped quote does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > max_depth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

int64_t unix_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string random_nonce() { return random_hex(16); }

namespace {

// Gives an empty string when the secret is empty or not hexadecimal. mac_equal refuses an empty
// expected MAC, so such a secret matches nothing.
std::string hmac_hex(const std::string& secret_hex, std::string_view message) {
    ensure_sodium();
    // The extra byte keeps the buffer from being empty for an empty secret, which then ends at the
    // key_length test.
    std::vector<unsigned char> key(secret_hex.size() / 2 + 1);
    size_t key_length = 0;
    if (sodium_hex2bin(key.data(), key.size(), secret_hex.data(), secret_hex.size(), nullptr, &key_length, nullptr) != 0 ||
        key_length == 0)
        return {};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key_length);
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&state, mac);
    sodium_memzero(key.data(), key.size());
    char hex[crypto_auth_hmacsha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

}  // namespace

std::string request_mac(const std::string& secret_hex, int64_t ts, const std::string& nonce, std::string_view body) {
    std::string message = "orvessa-lan-1|" + std::to_string(ts) + "|" + nonce + "|";
    message.append(body);
    return hmac_hex(secret_hex, message);
}

std::string response_mac(const std::string& secret_hex, const std::string& nonce, std::string_view body) {
    // The prefix differs from a request's, so a MAC made for one direction does not pass in the
    // other.
    std::string message = "orvessa-lan-1-response|" + nonce + "|";
    message.append(body);
    return hmac_hex(secret_hex, message);
}

bool mac_equal(std::string_view expected, std::string_view given) {
    if (expected.empty() || expected.size() != given.size()) return false;
    return sodium_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

std::string sign_request(Json& request, const std::string& secret_hex, int64_t ts) {
    request.erase("auth");
    std::string nonce = random_nonce();
    std::string mac = request_mac(secret_hex, ts, nonce, wire_text(request));
    request["auth"] = Json{{"ts", ts}, {"nonce", nonce}, {"mac", mac}};
    return nonce;
}

namespace {

// White space is only noted when met and written as one blank before the next other character, so
// leading and trailing blanks vanish. "  SELECT  1 ; " first becomes "SELECT 1 ;", then loses the
// semicolon and the blank, and ends as "select 1".
std::string normalised_sql(std::string_view sql) {
    std::string out;
    bool space = false;
    for (char c : sql) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    while (!out.empty() && (out.back() == ';' || out.back() == ' ')) out.pop_back();
    return ascii_lower(out);
}

}  // namespace

FixedStatement fixed_statement(std::string_view sql) {
    // Built once, on the first call, by the same normalisation as the input, so that the two can
    // be compared directly.
    static const std::array<std::pair<std::string, FixedStatement>, 4> known = {{
        {normalised_sql(kGetSettingSql), FixedStatement::GetSetting},
        {normalised_sql(kSetSettingSql), FixedStatement::SetSetting},
        {normalised_sql(kHasSeenSql), FixedStatement::HasSeenMessage},
        {normalised_sql(kMarkSeenSql), FixedStatement::MarkMessageSeen},
    }};
    // Bounds the work on long input. The limit applies to the raw text, so padding with blanks
    // counts towards it.
    if (sql.size() > 512) return FixedStatement::None;
    std::string text = normalised_sql(sql);
    for (const auto& [statement, kind] : known)
        if (text == statement) return kind;
    return FixedStatement::None;
}

// Matches parts of names, so it errs on the side of hiding: "theme_key" counts as secret because
// of "_key", while plain "key" does not.
bool is_secret_setting(std::string_view key) {
    std::string lower = ascii_lower(key);
    static constexpr std::array<std::string_view, 8> parts = {"password", "secret", "api_key", "token",
                                                              "consumer_key", "_key", "persistent_code", "_pin"};
    for (std::string_view part : parts)
        if (lower.find(part) != std::string::npos) return true;
    return false;
}

void scrub_for_network(Json& value) {
    if (value.is_array()) {
        for (Json& item : value) scrub_for_network(item);
        return;
    }
    if (!value.is_object()) return;
    for (const char* key : {"password_hash", "secret", "device_secret", "lan_device_secret"}) value.erase(key);
    // The row itself stays and only its value is blanked: key "smtp_password" with value "x"
    // leaves as the same key with null.
    auto key = value.find("key");
    if (key != value.end() && key->is_string() && value.contains("value") && is_secret_setting(key->get<std::string>()))
        value["value"] = nullptr;
    for (auto& [name, item] : value.items()) scrub_for_network(item);
}

}  // namespace orvessa::net
