/*
 * Cuts store addresses apart by plain text search and decides from scheme and host whether the
 * store's keys may be sent there. The refusal check and the origin both build on finding "://",
 * and hosts and schemes are compared in lower case. An address without "://" has no authority and
 * no origin, so both come back empty.
 */
#include "net/webstore/store_address.hpp"

#include <algorithm>
#include <cctype>

namespace orvessa::net {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// "user@host:port" of an address.
std::string authority_of(const std::string& url) {
    auto start = url.find("://");
    if (start == std::string::npos) return {};
    std::string authority = url.substr(start + 3);
    return authority.substr(0, authority.find_first_of("/?#"));
}

// The host of an address, without user information, port or brackets.
std::string host_of(const std::string& url) {
    std::string authority = authority_of(url);
    // The last '@' ends the user information, so an '@' inside a password does not cut the host
    // short.
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    // A bracketed IPv6 host holds colons itself and must end at ']' instead: in "[::1]:8080" the
    // bracket is at index 4, so three characters, "::1", are taken.
    if (!authority.empty() && authority.front() == '[') return lower(authority.substr(1, authority.find(']') - 1));
    return lower(authority.substr(0, authority.find(':')));
}

bool is_loopback(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8, written as four decimal parts.
    if (host.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return dots == 3;
}

}  // namespace

std::string clean_store_url(const std::string& typed) {
    auto first = typed.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    auto last = typed.find_last_not_of(" \t\r\n");
    std::string url = typed.substr(first, last - first + 1);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::optional<WebAnswer> address_refusal(const std::string& url) {
    // Without "://" the whole text lands in scheme; the check for "://" below refuses it before
    // the scheme is looked at.
    std::string scheme = lower(url.substr(0, url.find("://")));
    std::string host = host_of(url);
    // Credentials written into the address would travel outside the authentication (and show in lists).
    bool has_user_info = authority_of(url).find('@') != std::string::npos;
    if (url.find("://") == std::string::npos || host.empty() || has_user_info ||
        url.find_first_of(" \t\r\n") != std::string::npos)
        return WebAnswer::fail("رابط المتجر غير صالح", "The store address is not valid");
    if (scheme == "https") return std::nullopt;
    if (scheme == "http" && is_loopback(host)) return std::nullopt;
    return WebAnswer::fail("رابط المتجر يجب أن يبدأ بـ https:// حتى لا تُرسل مفاتيح المتجر دون تشفير",
                           "The store address must start with https:// so that the store's keys are never sent unencrypted");
}

std::string address_origin(const std::string& url) {
    auto start = url.find("://");
    if (start == std::string::npos) return {};
    auto end = url.find_first_of("/?#", start + 3);
    return lower(url.substr(0, end));
}

}  // namespace orvessa::net
