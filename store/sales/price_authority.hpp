// Prices and discounts belong to the store: a sale that gives away more than its catalogue, the customer's
// price level, the active promotions and the bundle offers allow needs the discount right.
#pragma once
#include <optional>
#include <string>

#include "store/sales/invoice_engine.hpp"

namespace orvessa {
class Args;
}

namespace orvessa::sales {

// What in the sale goes below the store's own prices (a line below its lowest allowed price, an invoice
// discount beyond the bundle offers and `points_value`), named for the refusal; nothing when the sale keeps
// to them. Open-price products may be sold at any price.
std::optional<std::string> discount_beyond_store_prices(Database& db, const InvoiceRequest& request, double points_value);

// For the operations that sell: a caller without `pos_discount` is refused (PermissionDenied, nothing written)
// a sale that goes below the store's prices.
void require_store_prices(Database& db, const Args& args, const InvoiceRequest& request, double points_value);

}  // namespace orvessa::sales
