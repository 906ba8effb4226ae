// Every random code of the access model comes from here, so that none is drawn from a weak source.
#include "store/access/sodium_tools.hpp"

#include <sodium.h>

#include <cctype>
#include <stdexcept>
#include <vector>

namespace orvessa {

void ensure_sodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::string random_code(std::string_view prefix, size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    ensure_sodium();
    std::string code(prefix);
    // randombytes_uniform avoids the modulo bias of a plain remainder.
    for (size_t i = 0; i < length; ++i) code += kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)];
    return code;
}

std::string random_hex(size_t bytes, bool upper_case) {
    ensure_sodium();
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    if (upper_case)
        for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::string sha256_hex(std::string_view bytes) {
    ensure_sodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace orvessa
