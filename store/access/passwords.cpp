// Argon2id through libsodium's crypto_pwhash_str, and the one-time upgrade of old SHA-256 digests.
#include "store/access/passwords.hpp"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "store/access/sodium_tools.hpp"

namespace orvessa {
namespace {

// Interactive limits: a login stays well under a second on a till while each guess stays costly.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
// verify_password compares stored strings with both limits, so changing either one makes older
// hashes come back as YesButRehash.
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// The leading "!" keeps these values from looking like an Argon2 string or a hex digest, so
// verify_password answers No for them.
constexpr const char* kCodeUserMark = "!code:";

bool is_legacy_digest(const std::string& stored) {
    return stored.size() == 64 &&
           std::all_of(stored.begin(), stored.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

std::string hash_password(const std::string& password) {
    ensure_sodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // libsodium ends the text with a zero byte, so the returned string stops there and leaves out
    // the buffer's padding.
    return out;
}

std::string unusable_password_hash() {
    // Neither an Argon2 string nor a 64-hex digest, so verify_password refuses every password.
    return "!" + random_hex(16);
}

std::string code_user_password_hash() { return std::string(kCodeUserMark) + random_hex(16); }

bool is_code_user_password_hash(const std::string& stored) { return stored.rfind(kCodeUserMark, 0) == 0; }

std::string legacy_password_digest(const std::string& password) { return sha256_hex(password); }

PasswordMatch verify_password(const std::string& stored, const std::string& password) {
    ensure_sodium();
    if (is_legacy_digest(stored)) {
        // The comparison works on exact bytes and sha256_hex writes lower case, so a digest stored
        // in upper case is lowered first.
        std::string expected = stored;
        std::transform(expected.begin(), expected.end(), expected.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string actual = legacy_password_digest(password);
        // is_legacy_digest has already established 64 characters, so both buffers are as long as
        // the compared size.
        return sodium_memcmp(expected.data(), actual.data(), actual.size()) == 0 ? PasswordMatch::YesButRehash
                                                                                 : PasswordMatch::No;
    }
    // Marked, empty and unknown values end here, before libsodium parses them. The size must leave
    // room for the terminating zero within crypto_pwhash_STRBYTES.
    if (stored.rfind("$argon2", 0) != 0 || stored.size() >= crypto_pwhash_STRBYTES) return PasswordMatch::No;
    if (crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) != 0) return PasswordMatch::No;
    // Zero means the stored parameters equal the current limits; any other result asks for a new
    // hash, though the password was right.
    return crypto_pwhash_str_needs_rehash(stored.c_str(), kOpsLimit, kMemLimit) == 0 ? PasswordMatch::Yes
                                                                                     : PasswordMatch::YesButRehash;
}

}  // namespace orvessa
