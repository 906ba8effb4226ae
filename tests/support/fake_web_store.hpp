// A web store on loopback for the web store client's tests: the subset of the WooCommerce REST API v3 and the
// Shopify Admin API that the client uses, with their paging, their authentication and the batch answers,
// over real HTTP. Every request is recorded.
#pragma once
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/core/json.hpp"
#include "tests/support/loopback_http_server.hpp"

namespace orvessa::testing {

class FakeWebStore {
public:
    static constexpr const char* kKey = "ck_test_key";
    static constexpr const char* kSecret = "cs_test_secret";
    static constexpr const char* kToken = "shpat_test_token";

    FakeWebStore();

    std::string url() const { return m_server.url(); }

    // WooCommerce products: objects as the API gives them (`id`, `name`, `sku`, `price`, `regular_price`,
    // `manage_stock`, `stock_quantity`, `status`, `date_created`); an id is given when missing.
    int64_t add_woo_product(Json product);
    Json woo_product(int64_t id) const;  // null when unknown
    void set_woo_orders(Json orders);
    // Batch updates answer an error for these ids (as WooCommerce does for an id it does not know).
    void refuse_in_batches(std::set<int64_t> ids);
    // Every answer has this status (and an error body) from now on; nullopt answers normally again.
    void force_status(std::optional<int> status);

    // Shopify products: {"id", "title", "variants": [{"title", "sku", "price", "inventory_quantity"}]}.
    void add_shopify_product(Json product);

    std::vector<HttpExchange> requests() const { return m_server.requests(); }
    // The recorded requests of one method whose path ends with `path_end`.
    std::vector<HttpExchange> requests_to(const std::string& method, const std::string& path_end) const;
    void clear_requests() { m_server.clear_requests(); }

private:
    HttpReply handle(const HttpExchange& request);
    HttpReply woo(const HttpExchange& request, const std::string& route);
    HttpReply woo_products(const HttpExchange& request);
    HttpReply woo_batch(const HttpExchange& request);
    HttpReply woo_update(const HttpExchange& request, int64_t id);
    HttpReply shopify_products(const HttpExchange& request);

    mutable std::mutex m_mutex;
    Json m_woo_products = Json::array();
    Json m_woo_orders = Json::array();
    Json m_shopify_products = Json::array();
    std::set<int64_t> m_refused;
    std::optional<int> m_forced;
    int64_t m_next_id = 101;
    LoopbackHttpServer m_server;  // last: it starts answering once the rest exists
};

}  // namespace orvessa::testing
