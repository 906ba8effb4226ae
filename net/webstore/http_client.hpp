// One HTTP request over libcurl, bounded in time and size, for the web store and other outside services.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvessa::net {

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // without a query; see `query`
    std::vector<std::pair<std::string, std::string>> query;  // encoded by the client
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Basic authentication; sent only when a user name is set. The password never leaves this request.
    std::string basic_user;
    std::string basic_password;
    long timeout_seconds = 15;
    size_t max_response_bytes = 16u << 20;
};

struct HttpResponse {
    long status = 0;  // 0 when no answer arrived
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case; a repeated header keeps the last value
    std::string error;                           // why no answer arrived (time-out, refused, too large...)

    bool ok() const { return error.empty() && status == 200; }
    std::optional<std::string> header(const std::string& lower_name) const;
};

// Performs the request; never throws for network failures (they come back in `error`). Redirects are not
// followed, so credentials go only to the address given; certificates are always checked.
HttpResponse perform(const HttpRequest& request);

// The full address with its query, as it is sent.
std::string full_url(const HttpRequest& request);

}  // namespace orvessa::net
