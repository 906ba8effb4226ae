// libcurl behind send_web_request.
#include "ai/web_request.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace orvessa::ai {

namespace {

// Runs one blocking HTTP exchange per call on a fresh libcurl handle. send_web_request sets the
// options and performs the transfer, while libcurl passes each received block to write_body, which
// collects it in a Sink up to the size limit. Failures below HTTP become WebRequestError; an HTTP
// error status is returned like any other answer.
struct Sink {
    std::string body;
    size_t limit = 0;
    bool overflowed = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    // Tested before appending, so the body never grows past the limit; an answer of exactly the
    // limit still fits.
    if (sink->body.size() + bytes > sink->limit) {
        sink->overflowed = true;
        return 0;  // makes curl stop with CURLE_WRITE_ERROR
    }
    sink->body.append(data, bytes);
    return bytes;
}

void start_curl_once() {
    static std::once_flag once;
    // The global setup must run once before any handle exists, and call_once makes threads
    // arriving together wait for it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

WebResponse send_web_request(const WebRequest& request) {
    start_curl_once();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw WebRequestError("could not start an HTTP session");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    for (const std::string& header : request.headers) {
        curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
        if (!grown) throw WebRequestError("could not build the request headers");
        // The append returns the head of the same list, so ownership is released before reset;
        // otherwise reset would free the list just extended. If the append fails, the old list is
        // still owned and gets freed.
        headers.release();
        headers.reset(grown);
    }
    Sink sink;
    sink.limit = request.max_response_bytes;
    char error_text[CURL_ERROR_SIZE] = {0};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // worker threads: no alarm signals for DNS time-outs
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, request.timeout_seconds);
    // A timeout of 30 allows 10 seconds for connecting; a timeout of 5 allows 5.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, std::min(request.timeout_seconds, 10L));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    if (request.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so the body must stay alive until the
        // transfer ends. The explicit size lets it contain zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    CURLcode code = curl_easy_perform(handle);
    // Checked before the curl code, which would only report a general write error.
    if (sink.overflowed)
        throw WebRequestError("the answer is larger than " + std::to_string(request.max_response_bytes) + " bytes");
    if (code != CURLE_OK) throw WebRequestError(error_text[0] ? error_text : curl_easy_strerror(code));
    WebResponse response;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(sink.body);
    return response;
}

}  // namespace orvessa::ai
