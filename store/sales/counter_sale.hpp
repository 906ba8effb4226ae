// The till's sale with what a plain invoice cannot carry in the same transaction: loyalty points spent on it
// and a mixed collection (cash, card, checks) taken for it.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "store/sales/invoice_collection.hpp"
#include "store/sales/invoice_engine.hpp"

namespace orvessa {

// What was taken at the counter for a mixed payment, in the invoice currency.
struct CounterCollection {
    double cash_amount = 0;
    double card_amount = 0;
    std::vector<CollectionCheck> checks;
};

// Creates the invoice (on credit with the collection when one is given) and takes `redeemed_points` off the
// customer, all in one transaction; returns the invoice id. Nothing is saved when any step fails, so a retry
// cannot sell the cart twice, and a customer holding fewer points than asked is refused.
int64_t create_counter_sale(Database& db, const InvoiceRequest& request, double redeemed_points,
                            const std::optional<CounterCollection>& collection);

}  // namespace orvessa
