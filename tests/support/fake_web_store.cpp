/*
 * Imitates the product and order endpoints of a WooCommerce and a Shopify store over HTTP, backed
 * by lists that tests fill in beforehand. A request enters through handle(), which applies a
 * forced error first, then picks the shop by path, checks its credentials and passes the request
 * to the matching route. Updates change the stored products, so a test can send a request and then
 * read the product back. The setters and handle() share one mutex; the route helpers take no lock
 * and rely on handle() holding it.
 */
#include "tests/support/fake_web_store.hpp"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace orvessa::testing {
namespace {

// Packs three bytes into 24 bits and emits four 6-bit digits: "Man" gives 19, 22, 5, 46, which is
// "TWFu". Leftovers are padded, so "Ma" becomes "TWE=" and "M" becomes "TQ==".
std::string base64(const std::string& data) {
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < data.size(); i += 3) {
        // The uint8_t casts keep bytes above 127 from being sign-extended and spilling into the
        // neighbouring bits.
        uint32_t n = (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8) | uint8_t(data[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 63];
    }
    if (size_t rest = data.size() - i) {
        uint32_t n = uint8_t(data[i]) << 16;
        if (rest == 2) n |= uint8_t(data[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

HttpReply json_reply(int status, const Json& body, std::vector<std::pair<std::string, std::string>> headers = {}) {
    return {status, body.dump(), std::move(headers)};
}

// The status is repeated inside data, as WooCommerce does, so clients that read only the body
// still see it.
HttpReply woo_error(int status, const char* code, const char* message) {
    return json_reply(status, {{"code", code}, {"message", message}, {"data", {{"status", status}}}});
}

// A missing parameter, text that does not start with a number, and a value too large for int all
// give the fallback instead of an error.
int number_or(const std::map<std::string, std::string>& query, const char* name, int fallback) {
    auto found = query.find(name);
    if (found == query.end()) return fallback;
    try {
        return std::stoi(found->second);
    } catch (const std::exception&) {
        return fallback;
    }
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

constexpr const char* kWooRoot = "/wp-json/wc/v3/";
constexpr const char* kShopifyProducts = "/admin/api/2023-01/products.json";

}  // namespace

// The handler captures this, so the object has to stay at the same address while the server can
// call it.
FakeWebStore::FakeWebStore() : m_server([this](const HttpExchange& request) { return handle(request); }) {}

int64_t FakeWebStore::add_woo_product(Json product) {
    std::lock_guard lock(m_mutex);
    if (!product.contains("id")) product["id"] = m_next_id++;
    if (!product.contains("status")) product["status"] = "publish";
    int64_t id = product["id"].get<int64_t>();
    // Keeps the counter above ids chosen by the caller: after a product with id 50, the next
    // automatic id is at least 51.
    m_next_id = std::max(m_next_id, id + 1);
    m_woo_products.push_back(std::move(product));
    return id;
}

// Returns a copy of the product in its current state, including changes made by requests, or null
// when the id is unknown.
Json FakeWebStore::woo_product(int64_t id) const {
    std::lock_guard lock(m_mutex);
    for (const Json& product : m_woo_products)
        if (product["id"] == id) return product;
    return nullptr;
}

void FakeWebStore::set_woo_orders(Json orders) {
    std::lock_guard lock(m_mutex);
    m_woo_orders = std::move(orders);
}

// Replaces the earlier set. Only woo_batch consults it, so a single PUT to the same id still
// succeeds.
void FakeWebStore::refuse_in_batches(std::set<int64_t> ids) {
    std::lock_guard lock(m_mutex);
    m_refused = std::move(ids);
}

// The status stays in force for all later requests until it is cleared with an empty optional.
void FakeWebStore::force_status(std::optional<int> status) {
    std::lock_guard lock(m_mutex);
    m_forced = status;
}

void FakeWebStore::add_shopify_product(Json product) {
    std::lock_guard lock(m_mutex);
    m_shopify_products.push_back(std::move(product));
}

// Compares only the end of the path, so "products/batch" is enough without the API root. The size
// test comes first because the subtraction would otherwise wrap and compare would throw.
std::vector<HttpExchange> FakeWebStore::requests_to(const std::string& method, const std::string& path_end) const {
    std::vector<HttpExchange> out;
    for (HttpExchange& request : requests())
        if (request.method == method && request.path.size() >= path_end.size() &&
            request.path.compare(request.path.size() - path_end.size(), path_end.size(), path_end) == 0)
            out.push_back(std::move(request));
    return out;
}

HttpReply FakeWebStore::handle(const HttpExchange& request) {
    std::lock_guard lock(m_mutex);
    // Comes before the path and credential checks, so even a wrongly signed request sees the
    // forced status.
    if (m_forced) return woo_error(*m_forced, "forced", "The store answers with an error");
    if (request.path == kShopifyProducts) {
        // Header names are looked up in lower case, so this relies on the server storing them that
        // way.
        auto token = request.headers.find("x-shopify-access-token");
        if (token == request.headers.end() || token->second != kToken)
            return json_reply(401, {{"errors", "[API] Invalid API key or access token (unrecognized login or wrong password)"}});
        return shopify_products(request);
    }
    if (request.path.rfind(kWooRoot, 0) != 0) return woo_error(404, "rest_no_route", "No route was found");
    auto authorization = request.headers.find("authorization");
    // HTTP Basic authentication: the key and secret joined by a colon, then base64. The comparison
    // is exact, including the "Basic " prefix.
    std::string expected = "Basic " + base64(std::string(kKey) + ":" + kSecret);
    if (authorization == request.headers.end() || authorization->second != expected)
        return woo_error(401, "woocommerce_rest_cannot_view", "Sorry, you cannot list resources.");
    return woo(request, request.path.substr(std::string(kWooRoot).size()));
}

HttpReply FakeWebStore::woo(const HttpExchange& request, const std::string& route) {
    if (route == "system_status" && request.method == "GET") return json_reply(200, {{"environment", {{"version", "8.5.0"}}}});
    if (route == "products" && request.method == "GET") return woo_products(request);
    if (route == "products/batch" && request.method == "POST") return woo_batch(request);
    if (route.rfind("products/", 0) == 0 && request.method == "PUT") {
        try {
            // 9 is the length of "products/", so "products/17" updates product 17. When no number
            // follows, stoll throws and the route counts as unknown.
            return woo_update(request, std::stoll(route.substr(9)));
        } catch (const std::exception&) {
            return woo_error(404, "rest_no_route", "No route was found");
        }
    }
    if (route == "orders" && request.method == "GET") {
        std::string status = request.query.count("status") ? request.query.at("status") : "any";
        int per_page = number_or(request.query, "per_page", 10);
        Json page = Json::array();
        // Orders are capped at per_page but not paged: a page parameter is ignored. An order
        // without a status matches only "any".
        for (const Json& order : m_woo_orders)
            if ((status == "any" || order.value("status", "") == status) && int(page.size()) < per_page) page.push_back(order);
        return json_reply(200, page);
    }
    return woo_error(404, "rest_no_route", "No route was found");
}

HttpReply FakeWebStore::woo_products(const HttpExchange& request) {
    int per_page = number_or(request.query, "per_page", 10);
    int page = number_or(request.query, "page", 1);
    // Must come before the page arithmetic, since a per_page of 0 would divide by zero below.
    if (per_page < 1 || per_page > 100) return woo_error(400, "rest_invalid_param", "Invalid parameter(s): per_page");
    std::string status = request.query.count("status") ? request.query.at("status") : "any";
    std::string search = request.query.count("search") ? lower(request.query.at("search")) : "";
    Json matching = Json::array();
    for (const Json& product : m_woo_products) {
        if (status != "any" && product.value("status", "") != status) continue;
        // The search is a case-insensitive substring match on the name or the SKU; either one is
        // enough.
        if (!search.empty() && lower(product.value("name", "")).find(search) == std::string::npos &&
            lower(product.value("sku", "")).find(search) == std::string::npos)
            continue;
        matching.push_back(product);
    }
    // Products are kept in the order they were added, so "desc" means latest added first.
    // Reversing has to happen before the slice, or only the rows within a page would be turned
    // round.
    if (request.query.count("order") && request.query.at("order") == "desc") std::reverse(matching.begin(), matching.end());
    int total = static_cast<int>(matching.size());
    // Rounds up: 21 products at 10 per page give (21 + 9) / 10 = 3 pages, the last holding one. An
    // empty result still reports one page, and a page beyond the end is an empty list with status
    // 200.
    int pages = std::max(1, (total + per_page - 1) / per_page);
    Json slice = Json::array();
    for (int i = (page - 1) * per_page; i < std::min(total, page * per_page); ++i) slice.push_back(matching[i]);
    return json_reply(200, slice, {{"X-WP-Total", std::to_string(total)}, {"X-WP-TotalPages", std::to_string(pages)}});
}

// The batch as a whole answers 200 even when items fail. A failed item carries an error object in
// its place, so a client must check the entries one by one, and they keep the order of the
// request.
HttpReply FakeWebStore::woo_batch(const HttpExchange& request) {
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return woo_error(400, "rest_invalid_json", "Invalid JSON body passed.");
    Json updates = body.value("update", Json::array());
    if (updates.size() > 100) return woo_error(413, "woocommerce_rest_request_entity_too_large", "Unable to accept more than 100 items");
    Json answered = Json::array();
    for (const Json& update : updates) {
        int64_t id = update.value("id", int64_t(0));
        // Points into m_woo_products so the change lands in the store; nothing is added to that
        // list during the loop, so the pointer stays valid.
        Json* product = nullptr;
        for (Json& candidate : m_woo_products)
            if (candidate["id"] == id) product = &candidate;
        // An id marked by refuse_in_batches gets the same answer as an unknown one, and its
        // product stays unchanged.
        if (!product || m_refused.count(id)) {
            answered.push_back({{"id", id},
                                {"error", {{"code", "woocommerce_rest_product_invalid_id"}, {"message", "Invalid ID."}, {"data", {{"status", 400}}}}}});
            continue;
        }
        // Named fields replace the stored values whole, with no deep merge, and other fields stay
        // as they were. The id is skipped because it only selects the product.
        for (const auto& [name, value] : update.items())
            if (name != "id") (*product)[name] = value;
        answered.push_back(*product);
    }
    return json_reply(200, {{"update", answered}});
}

// Unlike a batch item, an unknown id here fails the request itself with 404. Success returns the
// whole product, not just the changed fields.
HttpReply FakeWebStore::woo_update(const HttpExchange& request, int64_t id) {
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return woo_error(400, "rest_invalid_json", "Invalid JSON body passed.");
    for (Json& product : m_woo_products) {
        if (product["id"] != id) continue;
        for (const auto& [name, value] : body.items()) product[name] = value;
        return json_reply(200, product);
    }
    return woo_error(404, "woocommerce_rest_product_invalid_id", "Invalid ID.");
}

HttpReply FakeWebStore::shopify_products(const HttpExchange& request) {
    // An out-of-range limit is pulled to the nearest bound rather than refused, unlike per_page in
    // woo_products.
    int limit = std::clamp(number_or(request.query, "limit", 50), 1, 250);
    // Shopify's cursor is opaque; here it is the offset of the page.
    int offset = number_or(request.query, "page_info", 0);
    int total = static_cast<int>(m_shopify_products.size());
    Json slice = Json::array();
    for (int i = offset; i < std::min(total, offset + limit); ++i) slice.push_back(m_shopify_products[i]);
    std::vector<std::pair<std::string, std::string>> headers;
    // The Link header appears only while products remain. With 120 products and a limit of 50,
    // offsets 0 and 50 carry one; offset 100 returns the last 20 without it, which tells the
    // client to stop.
    if (offset + limit < total)
        headers.emplace_back("Link", "<" + url() + kShopifyProducts + "?limit=" + std::to_string(limit) +
                                         "&page_info=" + std::to_string(offset + limit) + ">; rel=\"next\"");
    return json_reply(200, {{"products", slice}}, headers);
}

}  // namespace orvessa::testing
