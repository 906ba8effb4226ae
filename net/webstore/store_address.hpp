// Web store addresses: how a typed address is cleaned, and which addresses may receive the store's credentials.
#pragma once
#include <optional>
#include <string>

#include "net/webstore/web_answer.hpp"

namespace orvessa::net {

// Trimmed, without trailing slashes.
std::string clean_store_url(const std::string& typed);

// Null when credentials may be sent to `url`; otherwise the refusal to show. Only https:// addresses qualify,
// and http:// on this machine's loopback (a local test store or tunnel).
std::optional<WebAnswer> address_refusal(const std::string& url);

// The scheme, host and port of an address ("https://shop.example:8443"), to keep paging links on the same store.
std::string address_origin(const std::string& url);

}  // namespace orvessa::net
