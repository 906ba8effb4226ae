/*
 * Builds authenticated product requests and walks a paged listing into one result. Each page goes
 * through perform(), is checked for status and for being a JSON array, and its products are moved
 * into the listing. The first failure returns at once with complete still false and the products
 * gathered so far kept.
 */
#include "net/webstore/woocommerce_api.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace orvessa::net {
namespace {

// More pages than any shop has; a store that keeps answering "more" cannot keep us busy for ever.
constexpr int kMaxPages = 1000;

// A missing, unreadable or too large header, or a value below 1, counts as one page.
int total_pages(const HttpResponse& response) {
    auto header = response.header("x-wp-totalpages");
    if (!header) return 1;
    try {
        return std::max(1, std::stoi(*header));
    } catch (const std::exception&) {
        return 1;
    }
}

}  // namespace

HttpRequest woo_request(const WooCredentials& store, const std::string& method, const std::string& path,
                        long timeout_seconds) {
    HttpRequest request;
    request.method = method;
    request.url = store.url + "/wp-json/wc/v3/" + path;
    request.basic_user = store.key;
    request.basic_password = store.secret;
    request.timeout_seconds = timeout_seconds;
    if (method != "GET") request.headers.emplace_back("Content-Type", "application/json");
    return request;
}

Json parse_body(const HttpResponse& response) {
    // With exceptions turned off, bad JSON yields a discarded value, which is turned into null so
    // callers need one test only.
    Json body = Json::parse(response.body, nullptr, false);
    return body.is_discarded() ? Json() : body;
}

WooListing list_all_woo_products(HttpRequest first_page,
                                 const std::function<void(int, int)>& progress) {
    WooListing listing;
    int pages = 1;
    // The page count starts at 1 to let the first request through and is read again from each
    // answer.
    for (int page = 1; page <= pages && page <= kMaxPages; ++page) {
        // Each page starts from a fresh copy; adding to first_page itself would pile up "page"
        // parameters.
        HttpRequest request = first_page;
        request.query.emplace_back("page", std::to_string(page));
        HttpResponse response = perform(request);
        listing.status = response.status;
        if (!response.ok()) {
            listing.error = response.error;
            listing.body = response.body;
            return listing;
        }
        Json body = parse_body(response);
        if (!body.is_array()) {
            listing.error = "The store's answer is not a product list";
            return listing;
        }
        for (Json& product : body) listing.products.push_back(std::move(product));
        pages = total_pages(response);
        if (progress) progress(page, std::min(pages, kMaxPages));
        // An empty page ends the walk even when the header promises more.
        if (body.empty()) break;
    }
    listing.complete = true;
    return listing;
}

}  // namespace orvessa::net
