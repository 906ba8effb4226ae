// The POS product cache read: the light product columns as typed rows, one prepared statement, no JSON between.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/actor.hpp"
#include "store/core/json.hpp"

namespace orvessa {

class Database;
class Store;

struct PosProduct {
    int64_t id = 0;
    std::string name;
    std::string barcode;
    double sell_price = 0;
    double wholesale_price = 0;
    double distributor_price = 0;
    std::optional<int64_t> category_id;
    bool is_pinned = false;
    bool is_weighted = false;
    bool has_open_price = false;
    bool has_serials = false;
    bool is_service = false;
    bool is_restaurant_item = false;
    std::optional<double> branch_stock_qty;  // present when the read named a branch
};

struct PosProductQuery {
    std::string search_text;
    bool only_pos_visible = true;
    bool only_restaurant = false;
    int64_t limit = 500;
    int64_t offset = 0;
    std::optional<int64_t> branch_id;
};

// Pinned first, then newest first; active, not raw material.
std::vector<PosProduct> read_pos_products_light(Database& db, const PosProductQuery& query);

// The screens' door to the same read: the operation's permission check, then typed rows from a local store,
// or the operation's rows read into the same structs from a remote one.
std::vector<PosProduct> pos_products_light(Store& store, const Actor& actor, const PosProductQuery& query);

Json pos_product_to_json(const PosProduct& product);
PosProduct pos_product_from_json(const Json& row);

}  // namespace orvessa
