// The WooCommerce REST API v3 requests the web store engine makes, with Basic authentication.
#pragma once
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "net/webstore/http_client.hpp"
#include "store/core/json.hpp"

namespace orvessa::net {

struct WooCredentials {
    std::string url;  // cleaned store address
    std::string key;
    std::string secret;
};

// A request to "{url}/wp-json/wc/v3/{path}" carrying the credentials.
HttpRequest woo_request(const WooCredentials& store, const std::string& method, const std::string& path,
                        long timeout_seconds);

// Every page of a product listing, followed to the end by the store's "X-WP-TotalPages".
struct WooListing {
    bool complete = false;  // false: `status` (0 when no answer) and `error` say why it stopped
    long status = 0;
    std::string error;
    std::string body;  // of the refusing answer
    Json products = Json::array();
};
// `progress(done_pages, total_pages)` is told after each page.
WooListing list_all_woo_products(HttpRequest first_page,
                                 const std::function<void(int, int)>& progress = {});

// The JSON body of an answer, or null when it is not JSON.
Json parse_body(const HttpResponse& response);

}  // namespace orvessa::net
