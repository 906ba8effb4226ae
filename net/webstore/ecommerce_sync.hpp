// The products screen's importer: copies the products of a WooCommerce or a Shopify store into the catalog,
// matched by SKU as a barcode. Every page of the store is read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/webstore/ecommerce_engine.hpp"
#include "net/webstore/web_answer.hpp"
#include "store/core/actor.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::net {

struct WebProduct;

class ECommerceSync {
public:
    ECommerceSync(Store& store, Actor actor, int64_t branch_id = 1) : m_store(store), m_actor(std::move(actor)), m_branch_id(branch_id) {}

    // On success `details` holds {"count": n}; the message says how many products were synchronised.
    WebAnswer sync_from_woocommerce(const std::string& url, const std::string& consumer_key,
                                    const std::string& consumer_secret, const Progress& progress = {});
    WebAnswer sync_from_shopify(const std::string& store_url, const std::string& access_token,
                                const Progress& progress = {});

private:
    WebAnswer apply_all(const std::vector<WebProduct>& products, const Progress& progress);

    Store& m_store;
    Actor m_actor;
    int64_t m_branch_id;
};

// The Shopify address as typed: "https://" put in front when no scheme is given, then cleaned.
std::string shopify_store_url(const std::string& typed);

}  // namespace orvessa::net
