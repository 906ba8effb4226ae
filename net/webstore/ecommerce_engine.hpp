// The web store engine: talks to the shop's WooCommerce store (REST API v3, Basic authentication) to test
// the connection, import the store's products, push local stock (all at once, or after each sale) and list
// the store's products and open orders. It re-reads its settings before each operation.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/webstore/web_answer.hpp"
#include "store/core/actor.hpp"
#include "store/core/json.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::net {

class StockPushQueue;
struct StockPush;

struct EcommerceConfig {
    std::string platform = "woocommerce";
    std::string url;  // cleaned: trimmed, without a trailing slash
    std::string key;
    std::string secret;
    bool sync_stock = true;
};

// Told how far a long operation is: `done` of `total` (pages or products).
using Progress = std::function<void(int done, int total)>;

class EcommerceEngine {
public:
    struct Options {
        // How long the stock push waits for more sales before it sends.
        std::chrono::milliseconds push_settle{800};
    };
    static constexpr int kExportBatch = 50;

    explicit EcommerceEngine(Store& store);
    EcommerceEngine(Store& store, Options options);
    ~EcommerceEngine();
    EcommerceEngine(const EcommerceEngine&) = delete;
    EcommerceEngine& operator=(const EcommerceEngine&) = delete;

    Store& store() const { return m_store; }
    // Reads the settings again into the engine's copy and returns it.
    EcommerceConfig reload_config();
    EcommerceConfig config() const;

    WebAnswer test_connection();
    // Imports every published product of the store (all pages) into the catalog as `actor`; stock changes land
    // at `branch_id`.
    WebAnswer import_products(const Actor& actor, int64_t branch_id, const Progress& progress = {});
    // Pushes the stock of every linked product in batches of 50; one export at a time.
    WebAnswer export_all_stock(const Actor& actor);
    // Queues a push of one product's stock (`new_stock`, cut to a whole number); returns at once.
    void sync_stock_to_web(const Actor& actor, int64_t product_id, double new_stock);
    // After a sale: queues the sold products, each pushed with its stock at sending time, when the
    // automatic push is on. Reads the settings, never the network: call it on the sale's worker.
    void push_after_sale(const Actor& actor, const std::vector<int64_t>& product_ids);
    // True when no push waits or runs within `timeout`.
    bool wait_for_pushes(std::chrono::milliseconds timeout);

    // The store's processing orders (up to 20); empty on any failure.
    Json fetch_web_orders();
    // One page of published products, newest first; empty on any failure.
    Json fetch_web_products(const std::string& search_text = "", int per_page = 100);
    // Every page of published products; `complete` false when a page failed (what came before is kept).
    struct Listing {
        bool complete = false;
        Json products = Json::array();
    };
    Listing fetch_all_web_products(const std::string& search_text, const Progress& progress = {});

private:
    void send_push(const StockPush& push);

    Store& m_store;
    Options m_options;
    mutable std::mutex m_config_mutex;
    EcommerceConfig m_config;
    std::atomic<bool> m_exporting{false};
    std::unique_ptr<StockPushQueue> m_pushes;
};

// The one engine of the process, made on first use with `store` (made anew when another store is given; a
// holder of the previous one keeps it alive until it lets go).
std::shared_ptr<EcommerceEngine> get_ecommerce_engine(Store& store);

}  // namespace orvessa::net
