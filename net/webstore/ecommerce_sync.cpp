/*
 * Reads the products of a WooCommerce or a Shopify store and writes them to the catalog. Both
 * readers check the address, gather the pages into one vector and only then hand it to apply_all,
 * so a failed page leaves the catalog untouched. Address and credentials come from the caller, not
 * from the saved settings.
 */
#include "net/webstore/ecommerce_sync.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "net/webstore/http_client.hpp"
#include "net/webstore/store_address.hpp"
#include "net/webstore/web_catalog.hpp"
#include "net/webstore/woocommerce_api.hpp"
#include "store/core/row_values.hpp"
#include "store/core/store.hpp"

namespace orvessa::net {
namespace {

constexpr long kTimeout = 15;
// Bounds the Shopify loop, which would otherwise run for as long as each answer names a next page.
constexpr int kMaxPages = 1000;
constexpr size_t kBodyShown = 300;  // of a refusing store's answer

// With status 0 there is no answer to quote, so the transport error is used; otherwise the start
// of the body is shown to explain the refusal.
WebAnswer status_error(const HttpResponse& response) {
    if (response.status == 0) return WebAnswer::fail(response.error, response.error);
    std::string text = "Error: " + std::to_string(response.status) + " - " + response.body.substr(0, kBodyShown);
    return WebAnswer::fail(text, text);
}

WebProduct from_woo(const Json& product) {
    WebProduct out;
    out.sku = text_of(product, "sku");
    out.name = text_of(product, "name");
    out.price = number_of(product, "price");
    // A price that reads as 0 gives way to the regular price: "0" with a regular price of "12.50"
    // is imported as 12.5.
    if (out.price == 0) out.price = number_of(product, "regular_price");
    out.stock = std::trunc(number_of(product, "stock_quantity"));
    return out;
}

// The address of the next page from Shopify's "Link" header, when it names one on the same store.
std::string next_shopify_page(const HttpResponse& response, const std::string& origin) {
    auto link = response.header("link");
    if (!link) return {};
    size_t at = 0;
    // The header is a list of entries such as <address>; rel="next", separated by commas. Each
    // turn takes one entry, from its '<' to the comma after its '>'.
    while ((at = link->find('<', at)) != std::string::npos) {
        size_t end = link->find('>', at);
        if (end == std::string::npos) return {};
        std::string target = link->substr(at + 1, end - at - 1);
        // The search starts at the '>', so a comma inside the address does not cut the entry
        // short.
        size_t next_part = link->find(',', end);
        std::string params = link->substr(end + 1, next_part == std::string::npos ? std::string::npos : next_part - end - 1);
        // The access token goes out with every page request, so a next address on another origin
        // is dropped and paging stops there.
        if (params.find("rel=\"next\"") != std::string::npos)
            return address_origin(target) == origin ? target : std::string();
        at = end;
    }
    return {};
}

}  // namespace

std::string shopify_store_url(const std::string& typed) {
    std::string url = clean_store_url(typed);
    if (!url.empty() && url.find("://") == std::string::npos) url = "https://" + url;
    return url;
}

WebAnswer ECommerceSync::apply_all(const std::vector<WebProduct>& products, const Progress& progress) {
    int count = 0;
    try {
        CatalogWriter writer{m_store, m_actor, m_branch_id, true};
        // Fetched once for the whole run, and inside the try, so a failure here also comes back as
        // an answer, with a count of 0.
        int64_t category = writer.default_category();
        for (const WebProduct& product : products) {
            writer.apply(product, category);
            ++count;
            if (progress) progress(count, static_cast<int>(products.size()));
        }
    } catch (const std::exception& error) {
        // The products handled before the error stay imported.
        WebAnswer answer = failure_of(error);
        answer.details = {{"count", count}};
        return answer;
    }
    std::string n = std::to_string(count);
    WebAnswer answer = WebAnswer::ok("✅ تم بنجاح! مزامنة " + n + " منتج", "✅ Done! " + n + " products synchronised");
    answer.details = {{"count", count}};
    return answer;
}

WebAnswer ECommerceSync::sync_from_woocommerce(const std::string& url, const std::string& consumer_key,
                                               const std::string& consumer_secret, const Progress& progress) {
    std::string address = clean_store_url(url);
    if (auto refusal = address_refusal(address)) return *refusal;
    HttpRequest first = woo_request({address, consumer_key, consumer_secret}, "GET", "products", kTimeout);
    // No status filter is sent, so unlike the engine's import this does not ask for published
    // products only.
    first.query = {{"per_page", "100"}};
    WooListing listing = list_all_woo_products(first);
    if (!listing.complete) {
        // After a 200 the fault lies in the listing, whose own text is returned; any other status
        // goes through status_error, which can quote the body.
        if (listing.status == 200) return WebAnswer::fail(listing.error, listing.error);
        return status_error(HttpResponse{listing.status, listing.body, {}, listing.error});
    }
    std::vector<WebProduct> products;
    for (const Json& product : listing.products) products.push_back(from_woo(product));
    return apply_all(products, progress);
}

WebAnswer ECommerceSync::sync_from_shopify(const std::string& store_url, const std::string& access_token,
                                           const Progress& progress) {
    std::string address = shopify_store_url(store_url);
    if (auto refusal = address_refusal(address)) return *refusal;
    std::string origin = address_origin(address);
    // Only the first address is built here. The following ones are taken whole from the "Link"
    // header, with their own query.
    std::string next = address + "/admin/api/2023-01/products.json?limit=250";
    std::vector<WebProduct> products;
    for (int page = 0; !next.empty() && page < kMaxPages; ++page) {
        HttpRequest request;
        request.url = next;
        request.timeout_seconds = kTimeout;
        request.headers = {{"X-Shopify-Access-Token", access_token}, {"Content-Type", "application/json"}};
        HttpResponse response = perform(request);
        if (!response.ok()) return status_error(response);
        Json body = parse_body(response);
        if (!body.is_object() || !body.contains("products") || !body["products"].is_array())
            return WebAnswer::fail("The store's answer is not a product list", "The store's answer is not a product list");
        for (const Json& product : body["products"]) {
            std::string title = text_of(product, "title");
            // SKU, price and stock are read from the variants, so a product without a variant list
            // adds nothing.
            if (!product.contains("variants") || !product["variants"].is_array()) continue;
            for (const Json& variant : product["variants"]) {
                WebProduct out;
                std::string variant_title = text_of(variant, "title");
                // Shopify names the single variant of a product without options "Default Title",
                // which is left out of the name. A variant "Red" of "Shirt" becomes "Shirt - Red".
                out.name = variant_title == "Default Title" || variant_title.empty() ? title : title + " - " + variant_title;
                out.sku = text_of(variant, "sku");
                out.price = number_of(variant, "price");
                out.stock = number_of(variant, "inventory_quantity");
                products.push_back(std::move(out));
            }
        }
        next = next_shopify_page(response, origin);
    }
    return apply_all(products, progress);
}

}  // namespace orvessa::net
