// The arithmetic of one sale, from its lines to what the customer pays. One pure function shared by the till
// (what it shows) and the store (what it accepts): the two can never disagree on a figure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/pricing/bundle_offers.hpp"

namespace orvessa::sales {

// One line in the unit it is sold in (a piece, a carton of `quantity_per_unit` pieces, a weighed kilo).
struct SaleLineTerms {
    int64_t product_id = 0;
    double quantity = 0;           // in the line's unit
    double unit_price = 0;         // per unit, sale currency, before any discount
    double discount = 0;           // promotion or line discount per unit, sale currency
    double quantity_per_unit = 1;  // base pieces in one unit of the line
};

struct SaleTerms {
    std::vector<SaleLineTerms> lines;
    std::vector<PosBundleOffer> bundles;  // bundle prices in the base currency
    std::string discount_type = "amount";  // "percent": `discount_value` is a percent of the subtotal
    double discount_value = 0;             // the invoice discount
    double loyalty_discount = 0;           // points spent, taken off after tax
    double tax_rate = 0;                   // percent
    double delivery_fee = 0;
    std::string currency_code = "ILS";
    double exchange_rate = 1;  // base units per unit of the sale currency
};

// Every figure in the sale currency, unrounded: the store rounds once, where it stores them.
struct SaleFigures {
    std::vector<double> line_totals;  // quantity x (price - discount), per line
    double subtotal = 0;              // the lines' totals
    double discount = 0;              // the invoice discount as an amount
    double bundle = 0;                // what the bundle offers take off
    double taxable = 0;               // subtotal - discount - bundle
    double tax = 0;
    double delivery = 0;
    double loyalty = 0;
    double total = 0;  // taxable + tax + delivery - loyalty, never below 0
    BundleResult bundle_result;
};

SaleFigures compute_sale(const SaleTerms& terms);

// Throws UserError "totals_mismatch" naming the figure, the given and the computed amounts, unless they agree.
void require_same_money(const char* figure_ar, const char* figure_en, double given, double computed);

}  // namespace orvessa::sales
