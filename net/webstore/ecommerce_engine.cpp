/*
 * Runs the exchange with one WooCommerce store: connection test, product import, stock export,
 * single stock pushes, and listings of products and orders. Operations that talk to the store
 * reload the settings first, work on their own copy of them and check the address before they send
 * a request. Import reads the complete listing before it writes to the catalog, while export sends
 * batches and reads the store's verdict on each id. Single pushes go through a queue whose
 * callback, send_push, repeats the settings and address checks at sending time.
 */
#include "net/webstore/ecommerce_engine.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "net/webstore/store_address.hpp"
#include "net/webstore/stock_push_queue.hpp"
#include "net/webstore/web_catalog.hpp"
#include "net/webstore/woocommerce_api.hpp"
#include "store/core/log.hpp"
#include "store/core/row_values.hpp"
#include "store/core/store.hpp"

namespace orvessa::net {
namespace {

constexpr long kTestTimeout = 10;
constexpr long kOrdersTimeout = 15;
constexpr long kProductsTimeout = 20;
constexpr long kBatchTimeout = 30;
constexpr long kPushTimeout = 10;

WooCredentials credentials(const EcommerceConfig& config) { return {config.url, config.key, config.secret}; }

// A stock figure as the store takes it: cut to a whole number (7.6 is sent as 7).
int64_t whole_stock(double stock) { return std::isfinite(stock) ? static_cast<int64_t>(std::trunc(stock)) : 0; }

WebAnswer no_address() { return WebAnswer::fail("رابط المتجر غير مضبوط", "The store address is not set"); }

// Status 0 means that no HTTP answer came, so the transport's own error text is shown. With an
// answer only the code is reported, for example "API Error: 404".
WebAnswer api_error(const HttpResponse& response) {
    if (response.status == 0) return WebAnswer::fail(response.error, response.error);
    std::string text = "API Error: " + std::to_string(response.status);
    return WebAnswer::fail(text, text);
}

// A WooCommerce product as the catalog takes it: stock only when the store manages it.
WebProduct from_woo(const Json& product) {
    WebProduct out;
    out.web_id = json_id(column_value(product, "id"));
    out.sku = text_of(product, "sku");
    out.name = text_of(product, "name");
    out.price = number_of(product, "price");
    // The type test has to come first: get<bool>() throws on a value that is not a boolean, so
    // such a product simply counts as not managed.
    bool managed = column_value(product, "manage_stock").is_boolean() && product["manage_stock"].get<bool>();
    out.stock = managed ? number_of(product, "stock_quantity") : 0;
    return out;
}

// Shared by the one-page and the all-pages listing. The page size is forced into 1 to 100: 0
// becomes 1 and 250 becomes 100.
HttpRequest products_request(const EcommerceConfig& config, const std::string& search_text, int per_page) {
    HttpRequest request = woo_request(credentials(config), "GET", "products", kProductsTimeout);
    request.query = {{"status", "publish"},
                     {"per_page", std::to_string(std::clamp(per_page, 1, 100))},
                     {"order", "desc"},
                     {"orderby", "date"}};
    // Text that is empty or only blanks gives npos, and then no "search" parameter is sent and the
    // listing is unfiltered. For "  tea " first is 2 and last is 4, so substr(2, 3) sends "tea".
    auto first = search_text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos) {
        auto last = search_text.find_last_not_of(" \t\r\n");
        request.query.emplace_back("search", search_text.substr(first, last - first + 1));
    }
    return request;
}

// The separator goes in front of each id except the first, so {4, 9} gives "4, 9".
std::string joined_ids(const std::vector<int64_t>& ids) {
    std::string text;
    for (int64_t id : ids) text += (text.empty() ? "" : ", ") + std::to_string(id);
    return text;
}

}  // namespace

EcommerceEngine::EcommerceEngine(Store& store) : EcommerceEngine(store, Options{}) {}

// The callback holds `this`, so the engine must stay at one address for as long as the queue
// lives; the deleted copy operations keep it there.
EcommerceEngine::EcommerceEngine(Store& store, Options options) : m_store(store), m_options(options) {
    m_pushes = std::make_unique<StockPushQueue>([this](const StockPush& push) { send_push(push); }, m_options.push_settle);
}

// Drops the queue first, while the store reference, the mutex and the settings that send_push uses
// still exist. It is defined here because the header only forward-declares StockPushQueue, and
// unique_ptr needs the full type to delete it.
EcommerceEngine::~EcommerceEngine() { m_pushes.reset(); }

// Reads all settings before taking the lock, which then covers only the copy. Callers use the
// returned value, so a reload on another thread cannot change the address or key in the middle of
// an operation.
EcommerceConfig EcommerceEngine::reload_config() {
    auto read = [this](const char* key, const char* fallback) {
        return m_store.get_setting(key, fallback).value_or(fallback);
    };
    EcommerceConfig fresh;
    fresh.platform = read("ecommerce_platform", "woocommerce");
    fresh.url = clean_store_url(read("ecommerce_url", ""));
    fresh.key = read("ecommerce_consumer_key", "");
    fresh.secret = read("ecommerce_consumer_secret", "");
    // Only the exact text "1" switches the automatic push on; a missing setting falls back to "1"
    // and so counts as on.
    fresh.sync_stock = read("ecommerce_sync_stock", "1") == "1";
    std::lock_guard lock(m_config_mutex);
    m_config = fresh;
    return fresh;
}

// Returns a copy of the last loaded settings. Before the first reload these are the defaults of
// EcommerceConfig, since the constructor reads nothing.
EcommerceConfig EcommerceEngine::config() const {
    std::lock_guard lock(m_config_mutex);
    return m_config;
}

WebAnswer EcommerceEngine::test_connection() {
    EcommerceConfig config = reload_config();
    if (config.url.empty() || config.key.empty() || config.secret.empty())
        return WebAnswer::fail("الإعدادات غير مكتملة", "The settings are incomplete");
    if (auto refusal = address_refusal(config.url)) return *refusal;
    HttpResponse response = perform(woo_request(credentials(config), "GET", "system_status", kTestTimeout));
    // Exactly 200 counts as connected. A redirect is not followed by perform(), so a 301 ends up
    // below as a connection error with its code.
    if (response.status == 200) return WebAnswer::ok("تم الاتصال بنجاح", "Connected successfully");
    if (response.status == 0) return WebAnswer::fail(response.error, response.error);
    std::string code = std::to_string(response.status);
    return WebAnswer::fail("خطأ في الاتصال: " + code, "Connection error: " + code);
}

WebAnswer EcommerceEngine::import_products(const Actor& actor, int64_t branch_id, const Progress& progress) {
    EcommerceConfig config = reload_config();
    if (config.url.empty()) return no_address();
    if (auto refusal = address_refusal(config.url)) return *refusal;
    HttpRequest first = woo_request(credentials(config), "GET", "products", kProductsTimeout);
    first.query = {{"per_page", "100"}, {"status", "publish"}};
    WooListing listing = list_all_woo_products(first);
    // Nothing has been written yet, so a listing that breaks off leaves the catalog as it was.
    // Status 200 here means the HTTP exchange worked but the listing did not, and then the
    // listing's own error text is the useful one.
    if (!listing.complete) {
        if (listing.status != 200) return api_error(HttpResponse{listing.status, {}, {}, listing.error});
        return WebAnswer::fail(listing.error, listing.error);
    }
    int total = static_cast<int>(listing.products.size());
    int handled = 0;
    try {
        CatalogWriter writer{m_store, actor, branch_id, false};
        int64_t category = writer.default_category();
        for (const Json& product : listing.products) {
            writer.apply(from_woo(product), category);
            // Counted only after apply() returns: if the third of five products throws, `handled`
            // is 2. The progress callback runs inside the same try, so a std::exception from it
            // also ends the import.
            ++handled;
            if (progress) progress(handled, total);
        }
    } catch (const std::exception& error) {
        // The products handled before the error stay imported.
        WebAnswer answer = failure_of(error);
        answer.details = {{"handled", handled}};
        return answer;
    }
    std::string n = std::to_string(handled);
    WebAnswer answer = WebAnswer::ok("تم استيراد/تحديث " + n + " منتج", "Imported/updated " + n + " products");
    answer.details = {{"handled", handled}};
    return answer;
}

WebAnswer EcommerceEngine::export_all_stock(const Actor& actor) {
    bool expected = false;
    // Tests and sets the mark in one atomic step, so of two callers at the same moment one goes on
    // and the other is turned away without waiting.
    if (!m_exporting.compare_exchange_strong(expected, true))
        return WebAnswer::fail("هناك عملية مزامنة جارية بالفعل", "A synchronisation is already running");
    // Clears the mark on every way out, early returns and exceptions included. It must be created
    // only after the exchange succeeded; otherwise a refused caller would clear the mark of the
    // export still running.
    struct ClearMark {
        std::atomic<bool>& mark;
        ~ClearMark() { mark = false; }
    } clear{m_exporting};

    EcommerceConfig config = reload_config();
    if (config.url.empty()) return no_address();
    if (auto refusal = address_refusal(config.url)) return *refusal;
    Json linked;
    try {
        linked = m_store.call(actor, "get_web_linked_products", Json::array(), Json::object());
    } catch (const std::exception& error) {
        return failure_of(error);
    }
    if (!linked.is_array() || linked.empty())
        return WebAnswer::ok("لا توجد منتجات مربوطة لتصدير مخزونها", "No linked products to export");

    int exported = 0;
    std::vector<int64_t> refused;
    // With 120 linked products the batches start at 0, 50 and 100 and cover 50, 50 and 20 rows.
    for (size_t start = 0; start < linked.size(); start += kExportBatch) {
        Json updates = Json::array();
        // The ids of this batch, against which the store's answer is checked. As a set it counts
        // two rows with the same web id once.
        std::set<int64_t> sent;
        for (size_t i = start; i < std::min(linked.size(), start + kExportBatch); ++i) {
            auto web_id = json_id(column_value(linked[i], "web_id"));
            // A row without a usable web id is neither sent nor counted as refused.
            if (!web_id) continue;
            updates.push_back({{"id", *web_id}, {"stock_quantity", whole_stock(number_of(linked[i], "stock_qty"))}});
            sent.insert(*web_id);
        }
        HttpRequest request = woo_request(credentials(config), "POST", "products/batch", kBatchTimeout);
        request.body = Json{{"update", updates}}.dump();
        HttpResponse response = perform(request);
        // A failed batch ends the export. Earlier batches stay applied in the store, and `details`
        // reports them.
        if (!response.ok()) {
            WebAnswer answer = api_error(response);
            answer.details = {{"exported", exported}, {"refused", refused}};
            return answer;
        }
        // The store answers each product it updated, or an error for one it refused.
        Json body = parse_body(response);
        std::set<int64_t> accepted;
        if (body.is_object() && body.contains("update") && body["update"].is_array()) {
            for (const Json& item : body["update"]) {
                auto id = json_id(column_value(item, "id"));
                // An id is accepted only when this batch sent it and its entry has no error. If 4,
                // 9 and 12 were sent and the answer holds 4 and a faulty 9, only 4 is accepted; 9
                // and the unmentioned 12 go to `refused`.
                if (id && sent.count(*id) && !(item.contains("error") && !item["error"].is_null())) accepted.insert(*id);
            }
        }
        exported += static_cast<int>(accepted.size());
        for (int64_t id : sent)
            if (!accepted.count(id)) refused.push_back(id);
    }
    std::string n = std::to_string(exported);
    WebAnswer answer = WebAnswer::ok("تم تحديث مخزون " + n + " منتج في الموقع", "Stock of " + n + " products updated on the website");
    if (!refused.empty()) {
        std::string ids = joined_ids(refused);
        std::string k = std::to_string(refused.size());
        // A partly refused export still succeeds: 48 taken and 2 refused is a success, 0 taken and
        // 50 refused a failure.
        answer.success = exported > 0;
        answer.message += "، ورفض المتجر " + k + " منتج (المعرّفات: " + ids + ")";
        answer.message_en += "; the store refused " + k + " (ids: " + ids + ")";
    }
    answer.details = {{"exported", exported}, {"refused", refused}};
    return answer;
}

void EcommerceEngine::sync_stock_to_web(const Actor& actor, int64_t product_id, double new_stock) {
    // The last field marks this as not coming from a sale, so send_push sends it even when the
    // automatic push is off.
    m_pushes->enqueue(StockPush{actor, product_id, new_stock, false});
}

void EcommerceEngine::push_after_sale(const Actor& actor, const std::vector<int64_t>& product_ids) {
    // Without a store or with the automatic push off nothing is queued (and no worker starts).
    EcommerceConfig config = reload_config();
    if (config.url.empty() || !config.sync_stock) return;
    // No stock figure is stored with the push; nullopt makes send_push read the figure when it
    // sends, so later changes are included.
    for (int64_t product_id : product_ids) m_pushes->enqueue(StockPush{actor, product_id, std::nullopt, true});
}

bool EcommerceEngine::wait_for_pushes(std::chrono::milliseconds timeout) { return m_pushes->wait_idle(timeout); }

// Called by the queue, with nobody waiting for a result, so a push that does not apply just
// returns. The settings are checked again because they may have changed since the push was queued.
void EcommerceEngine::send_push(const StockPush& push) {
    EcommerceConfig config = reload_config();
    if (config.url.empty() || (push.after_sale && !config.sync_stock)) return;
    if (address_refusal(config.url)) return;
    Json product = m_store.call(push.actor, "get_product_by_id", Json::array({push.product_id}), Json::object());
    if (!product.is_object()) return;
    auto web_id = json_id(column_value(product, "web_id"));
    // Products not linked to the store end here, which is why push_after_sale can queue every sold
    // product without filtering.
    if (!web_id) return;
    // The test is on the optional, not on the number, so an explicit stock of 0 is sent as 0.
    double stock = push.stock ? *push.stock : number_of(product, "stock_qty");
    HttpRequest request = woo_request(credentials(config), "PUT", "products/" + std::to_string(*web_id), kPushTimeout);
    request.body = Json{{"stock_quantity", whole_stock(stock)}}.dump();
    HttpResponse response = perform(request);
    if (!response.ok())
        log::debug("ECOMMERCE_STOCK_PUSH_WARN", "product " + std::to_string(push.product_id) + ": " +
                                                    (response.status ? "status " + std::to_string(response.status) : response.error));
}

Json EcommerceEngine::fetch_web_orders() {
    EcommerceConfig config = reload_config();
    if (config.url.empty() || address_refusal(config.url)) return Json::array();
    HttpRequest request = woo_request(credentials(config), "GET", "orders", kOrdersTimeout);
    request.query = {{"status", "processing"}, {"per_page", "20"}};
    HttpResponse response = perform(request);
    // A failed request leaves a null value here, which is no array and so becomes an empty list
    // below. Callers cannot tell a failure from a store without orders.
    Json body = response.ok() ? parse_body(response) : Json();
    return body.is_array() ? body : Json::array();
}

Json EcommerceEngine::fetch_web_products(const std::string& search_text, int per_page) {
    EcommerceConfig config = reload_config();
    if (config.url.empty() || address_refusal(config.url)) return Json::array();
    HttpResponse response = perform(products_request(config, search_text, per_page));
    Json body = response.ok() ? parse_body(response) : Json();
    return body.is_array() ? body : Json::array();
}

EcommerceEngine::Listing EcommerceEngine::fetch_all_web_products(const std::string& search_text,
                                                                 const Progress& progress) {
    Listing out;
    EcommerceConfig config = reload_config();
    // `complete` is still false in this early return, so a missing or refused address does not
    // look like an empty store.
    if (config.url.empty() || address_refusal(config.url)) return out;
    // Asks for 100 products a page, the largest size products_request lets through, to keep the
    // number of requests low.
    WooListing listing = list_all_woo_products(products_request(config, search_text, 100), progress);
    out.complete = listing.complete;
    out.products = std::move(listing.products);
    return out;
}

// The lock makes comparing and replacing one step for concurrent callers. Stores are compared by
// address, and the engine keeps only a reference, so `store` must outlive every holder of the
// returned pointer.
std::shared_ptr<EcommerceEngine> get_ecommerce_engine(Store& store) {
    static std::mutex mutex;
    static std::shared_ptr<EcommerceEngine> engine;
    std::lock_guard lock(mutex);
    if (!engine || &engine->store() != &store) engine = std::make_shared<EcommerceEngine>(store);
    return engine;
}

}  // namespace orvessa::net
