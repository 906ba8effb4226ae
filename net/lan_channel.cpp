// Sealing and opening the LAN channel's frames with libsodium.
#include "net/lan_channel.hpp"

#include <sodium.h>

#include "store/access/sodium_tools.hpp"

namespace orvessa::net {

namespace {

// Turns plaintext into sealed frames and back for both ends of one exchange. The client's
// seal_request makes a one-time key pair, derives the two direction keys and sends its public half
// in the header; open_request reads that half back and derives the matching pair from the server's
// side. The answer then goes through seal_message and open_message, which need the ChannelKeys
// filled in by the request step, so the request comes first. Requests and answers share seal and
// open and differ only in the header they pass.
constexpr size_t kKeyBytes = crypto_kx_PUBLICKEYBYTES;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(kKeyBytes == 32 && crypto_kx_SESSIONKEYBYTES == 32);

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// `header` is authenticated with the text: a frame cannot be moved under another client's key.
std::string seal(const std::array<unsigned char, 32>& key, std::string_view header, std::string_view plain) {
    // One buffer holds header, nonce, ciphertext and tag. For a request of 100 bytes the header is
    // 4 + 32 = 36 bytes, so the frame takes 36 + 24 + 100 + 16 = 176.
    std::string frame(header);
    const size_t start = frame.size();
    frame.resize(start + kNonceBytes + plain.size() + kTagBytes);
    auto* nonce = reinterpret_cast<unsigned char*>(frame.data() + start);
    // Drawn anew for each frame, because a nonce repeated under the same key breaks the cipher.
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceBytes, &written, bytes_of(plain), plain.size(), bytes_of(header),
                                               header.size(), nullptr, nonce, key.data());
    frame.resize(start + kNonceBytes + written);
    return frame;
}

std::optional<std::string> open(const std::array<unsigned char, 32>& key, std::string_view header, std::string_view frame) {
    // The length test keeps the subtraction for the plaintext size below from wrapping round. A
    // frame of exactly header, nonce and tag passes and opens to an empty string.
    if (frame.size() < header.size() + kNonceBytes + kTagBytes || frame.substr(0, header.size()) != header) return std::nullopt;
    const unsigned char* nonce = bytes_of(frame) + header.size();
    const std::string_view sealed = frame.substr(header.size() + kNonceBytes);
    std::string plain(sealed.size() - kTagBytes, '\0');
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                                                   bytes_of(sealed), sealed.size(), bytes_of(header), header.size(), nonce,
                                                   key.data()) != 0)
        return std::nullopt;
    plain.resize(length);
    return plain;
}

}  // namespace

bool is_sealed(std::string_view bytes) { return bytes.substr(0, kSealedMagic.size()) == kSealedMagic; }

std::optional<std::string> seal_request(const std::string& server_public_hex, std::string_view plain, ChannelKeys& keys) {
    ensure_sodium();
    std::array<unsigned char, kKeyBytes> server_public{};
    size_t length = 0;
    // A key of 62 digits decodes without an error, but to 31 bytes, so the decoded length is
    // compared as well.
    if (sodium_hex2bin(server_public.data(), server_public.size(), server_public_hex.data(), server_public_hex.size(),
                       nullptr, &length, nullptr) != 0 ||
        length != server_public.size())
        return std::nullopt;
    std::array<unsigned char, kKeyBytes> own_public{}, own_secret{};
    crypto_kx_keypair(own_public.data(), own_secret.data());
    // The client and server calls yield mirrored pairs: the client's send key is the server's
    // receive key.
    const bool agreed = crypto_kx_client_session_keys(keys.receive.data(), keys.send.data(), own_public.data(),
                                                      own_secret.data(), server_public.data()) == 0;
    // Wiped before the result is looked at, so that the failure path clears it too.
    sodium_memzero(own_secret.data(), own_secret.size());
    if (!agreed) return std::nullopt;  // a server key of low order
    std::string header(kSealedMagic);
    header.append(reinterpret_cast<const char*>(own_public.data()), own_public.size());
    return seal(keys.send, header, plain);
}

std::optional<std::string> open_request(const std::array<unsigned char, 32>& server_public,
                                        const std::array<unsigned char, 32>& server_secret, std::string_view frame,
                                        ChannelKeys& keys) {
    ensure_sodium();
    if (!is_sealed(frame) || frame.size() < kSealedMagic.size() + kKeyBytes) return std::nullopt;
    const std::string_view header = frame.substr(0, kSealedMagic.size() + kKeyBytes);
    const unsigned char* client_public = bytes_of(header) + kSealedMagic.size();
    if (crypto_kx_server_session_keys(keys.receive.data(), keys.send.data(), server_public.data(), server_secret.data(),
                                      client_public) != 0)
        return std::nullopt;
    // A frame sealed to another server's key leads to different session keys here, and the tag
    // check in open then gives nullopt.
    return open(keys.receive, header, frame);
}

std::string seal_message(const ChannelKeys& keys, std::string_view plain) {
    ensure_sodium();
    return seal(keys.send, kSealedMagic, plain);
}

std::optional<std::string> open_message(const ChannelKeys& keys, std::string_view frame) {
    ensure_sodium();
    return open(keys.receive, kSealedMagic, frame);
}

}  // namespace orvessa::net
