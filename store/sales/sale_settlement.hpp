// The store's own reading of a sale before anything is written: units checked against the catalogue, every
// figure recomputed from the lines, figures that disagree refused, and what is kept rounded to the currency.
#pragma once
#include "store/sales/invoice_engine.hpp"
#include "store/sales/sale_arithmetic.hpp"

namespace orvessa::sales {

// The sale's terms as the arithmetic reads them. `loyalty_discount` is the value of the points the sale
// spends: part of `discount_value` as callers send it, but taken off after tax.
SaleTerms sale_terms_of(const InvoiceRequest& request, double loyalty_discount);

// Refuses (UserError "totals_mismatch", nothing written) a subtotal, tax or total that differs from what the
// lines make by more than half a cent, and a unit the product does not have; returns the request with the
// store's figures rounded to the currency's minor unit (lines, subtotal, discount, tax, delivery, total, paid).
InvoiceRequest settle_sale(Database& db, const InvoiceRequest& request, double loyalty_discount);

// The value of `points` loyalty points at the till (the `loyalty_point_value` setting, 0.1 when absent).
double loyalty_points_value(Database& db, double points);

}  // namespace orvessa::sales
