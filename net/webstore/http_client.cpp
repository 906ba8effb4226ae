/*
 * Carries out HTTP requests with libcurl, using a fresh handle for each call. perform() builds the
 * address, sets the options and lets curl deliver headers and body through two callbacks that fill
 * one response. Status 0 with an error text means the transfer failed; any HTTP status, 404
 * included, is returned as a normal answer for the caller to judge.
 */
#include "net/webstore/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace orvessa::net {
namespace {

// libcurl's global set-up has to precede the handles. call_once lets one thread run it while
// others making their first request wait for it to finish.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The escaped text is allocated by curl and must go back through curl_free, which accepts null. If
// escaping fails the result is empty.
std::string escape(CURL* curl, const std::string& text) {
    char* escaped = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

// What both callbacks receive through curl's void pointer. It points to perform()'s local
// response, so it is valid only during that call; `too_large` tells perform() that the write error
// came from the limit.
struct Sink {
    HttpResponse* response;
    size_t limit;
    bool too_large = false;
};

// Curl may call this many times for one body. The size is tested before appending, so the body
// never passes the limit: with a limit of 100 and 90 bytes held, 20 more are refused and 90
// remain.
size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    if (sink->response->body.size() + bytes > sink->limit) {
        sink->too_large = true;
        return 0;  // makes curl stop with a write error
    }
    sink->response->body.append(data, bytes);
    return bytes;
}

// Receives one header line per call, the status line and the closing blank line included. It has
// to return the full byte count, since curl treats any other number as a failure.
size_t write_header(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    std::string line(data, bytes);
    auto colon = line.find(':');
    if (colon == std::string::npos) {
        if (line.rfind("HTTP/", 0) == 0) sink->response->headers.clear();  // a new answer (after 100 Continue)
        return bytes;
    }
    std::string name = line.substr(0, colon);
    // Names are stored in lower case, so "Link" is found as "link". The unsigned char parameter
    // matters because std::tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::string value = line.substr(colon + 1);
    auto first = value.find_first_not_of(" \t");
    auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    // A header sent twice keeps its last value.
    sink->response->headers[name] = value;
    return bytes;
}

std::string build_url(CURL* curl, const HttpRequest& request) {
    std::string url = request.url;
    // An address that already has a query is extended with '&': "?limit=250" with page 2 becomes
    // "?limit=250&page=2". Names and values are escaped, the address itself is taken as it is.
    char separator = url.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : request.query) {
        url += separator + escape(curl, name) + "=" + escape(curl, value);
        separator = '&';
    }
    return url;
}

}  // namespace

// The lookup expects the name in lower case, as write_header stores it.
std::optional<std::string> HttpResponse::header(const std::string& lower_name) const {
    auto found = headers.find(lower_name);
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

// Gives the address perform() would request, without sending anything; the handle serves only for
// escaping.
std::string full_url(const HttpRequest& request) {
    global_init();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    return build_url(curl.get(), request);
}

HttpResponse perform(const HttpRequest& request) {
    global_init();
    HttpResponse response;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        response.error = "HTTP client unavailable";
        return response;
    }
    CURL* handle = curl.get();
    std::string url = build_url(handle, request);
    Sink sink{&response, request.max_response_bytes};
    char error_buffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as its own status, so the credentials and headers go only to the
    // address that was asked for.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");  // loopback never through a proxy
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe on worker threads
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, request.timeout_seconds);
    // Connecting may take at most 10 seconds of the total: a limit of 30 gives 10, a limit of 5
    // gives 5.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, std::min(request.timeout_seconds, 10L));
    // Stops early when the announced length is over the limit; write_body covers answers that do
    // not announce one.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_response_bytes));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, write_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "OrvessaPOS");
    if (!request.basic_user.empty()) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(handle, CURLOPT_USERNAME, request.basic_user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, request.basic_password.c_str());
    }
    if (request.method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        // The body options make curl send a POST, and the custom request replaces the verb, for
        // instance with PUT. Curl does not copy the body, so `request` must live until the
        // transfer ends.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

    CURLcode code = curl_easy_perform(handle);
    // Curl uses the list during the transfer without copying it, so it may be freed only after
    // curl_easy_perform.
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        response.status = 0;
        // The flag is needed because write_body's refusal reaches curl as a plain write error. The
        // shift turns bytes into megabytes: 8388608 >> 20 is 8.
        if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED)
            response.error = "The answer is larger than " + std::to_string(request.max_response_bytes >> 20) + " MB";
        else
            response.error = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
        return response;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace orvessa::net
