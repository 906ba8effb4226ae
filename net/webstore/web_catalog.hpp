// Bringing a web store's product into the local catalog through the store's operations (so that it also works
// on a LAN client): matched by the store's id or by SKU as a barcode, stock set through the stock ledger.
#pragma once
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "store/core/actor.hpp"
#include "net/webstore/web_answer.hpp"
#include "store/core/json.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::net {

struct WebProduct {
    std::optional<int64_t> web_id;  // the store's product id; none when the product is matched by SKU only
    std::string sku;
    std::string name;
    double price = 0;
    double stock = 0;
};

struct CatalogWriter {
    Store& store;
    Actor actor;
    int64_t branch_id = 1;  // where stock changes land
    bool update_names = false;
    // Who the stock adjustments are recorded for: the user, or for the local owner the first administrator
    // (found on first need).
    mutable Json adjusting_user;

    // The first category of the catalog (id 1 when there is none).
    int64_t default_category() const;
    // The local product for a web product: by `web_id`, else by its SKU as a barcode; null when none.
    Json find_local(const WebProduct& product) const;
    // Updates the found product (its link, price and stock, and its name when asked) or adds a new one.
    // Returns the local product id. Throws the store's refusal.
    int64_t apply(const WebProduct& product, int64_t category_id) const;
    // Brings the product's total stock to `target`, the difference landing at this branch as a stock
    // adjustment (a movement of the ledger, so the next sale starts from it).
    void set_stock(const Json& local, double target) const;

private:
    Json call(const char* operation, Json kwargs) const;
    Json adjustment_user() const;
};

// The failure answer for an error the store raised while writing the catalog (its refusal in both languages).
WebAnswer failure_of(const std::exception& error);

}  // namespace orvessa::net
