// Customers' loyalty points: earned by sales, spent at the POS.
#pragma once
#include <cstdint>

namespace orvessa {

class Database;

// Adds points (ignored when 0 or less); inside an open transaction it joins it. Returns the new total.
double add_loyalty_points(Database& db, int64_t customer_id, double points);
// Spends points in one relative write that never takes the total below 0. Returns the new total.
double redeem_loyalty_points(Database& db, int64_t customer_id, double points);

}  // namespace orvessa
