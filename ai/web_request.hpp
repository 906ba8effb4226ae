// One HTTP exchange over libcurl with bounded time and size; used for the model's web API.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvessa::ai {

struct WebRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    long timeout_seconds = 30;
    size_t max_response_bytes = 4 * 1024 * 1024;
};

struct WebResponse {
    long status = 0;
    std::string body;
};

// A failure below HTTP: no connection, a time-out, an answer larger than allowed. The text never holds
// the request's headers.
class WebRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sends the request and returns whatever status the server answered; redirects are not followed (a key in a
// header must not travel to another host) and only http and https are spoken.
WebResponse send_web_request(const WebRequest& request);

}  // namespace orvessa::ai
