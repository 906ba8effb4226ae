// A demo shop for newcomers and for tests that want a believable store: two branches, a few hundred
// products of every kind the till sells, customers of each price type, a promotion, a bundle, two currencies,
// and the users `admin` and `cashier`, both with the password "demo".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orvessa {

class Database;

struct DemoStoreSummary {
    int products = 0;
    int customers = 0;
    int branches = 0;
    std::string cashier_barcode;  // a product a first sale can scan
    std::string weighed_plu;      // a product sold by weight
    std::string carton_barcode;   // the carton of `cashier_barcode`'s pieces
};

inline constexpr const char* kDemoPassword = "demo";

// Fills an initialized store that holds no products yet; a store with products is refused ("store_not_empty") unchanged.
DemoStoreSummary seed_demo_store(Database& db);

}  // namespace orvessa
