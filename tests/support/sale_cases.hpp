// The table of sale arithmetic cases shared by the till's tests and the store's: each case's figures were
// worked out by hand, so the till (what it shows) and the store (what it accepts) are held to the same sums.
#pragma once
#include <string>
#include <vector>

#include "store/sales/sale_arithmetic.hpp"

namespace orvessa::testing {

struct SaleCase {
    std::string name;
    sales::SaleTerms terms;  // product ids 1, 2, ... stand for the case's own products
    double subtotal = 0;
    double discount = 0;
    double bundle = 0;
    double tax = 0;
    double total = 0;
};

inline std::vector<SaleCase> sale_cases() {
    using sales::SaleLineTerms;
    auto terms = [](std::vector<SaleLineTerms> lines, double tax_rate) {
        sales::SaleTerms t;
        t.lines = std::move(lines);
        t.tax_rate = tax_rate;
        return t;
    };
    std::vector<SaleCase> cases;
    // 2 x 10.00 = 20.00; 16 % tax 3.20.
    cases.push_back({"pieces", terms({{1, 2, 10.00, 0, 1}}, 16), 20.00, 0, 0, 3.20, 23.20});
    // A carton of 12 at 110.00 and 3 pieces at 10.00: 140.00.
    cases.push_back({"carton", terms({{1, 1, 110.00, 0, 12}, {1, 3, 10.00, 0, 1}}, 0), 140.00, 0, 0, 0, 140.00});
    // 0.75 kg at 24.00 = 18.00; tax 2.88.
    cases.push_back({"weighed", terms({{1, 0.75, 24.00, 0, 1}}, 16), 18.00, 0, 0, 2.88, 20.88});
    // Two juices at 10.00 with 1.00 off each (10 %): 18.00, tax 2.88.
    cases.push_back({"promotion", terms({{1, 2, 10.00, 1.00, 1}}, 16), 18.00, 0, 0, 2.88, 20.88});
    {
        // Bread 3.00 x 2 and labneh 10.00: one pair (13.00) for 11.00 takes 2.00 off; 14.00 taxed 2.24.
        SaleCase c{"bundle", terms({{1, 2, 3.00, 0, 1}, {2, 1, 10.00, 0, 1}}, 16), 16.00, 0, 2.00, 2.24, 16.24};
        c.terms.bundles = {{"breakfast", 11.00, 1, 2}};
        cases.push_back(c);
    }
    {
        // 4 x 25.00 = 100.00, 10 % off: 90.00 taxed 14.40.
        SaleCase c{"invoice discount percent", terms({{1, 4, 25.00, 0, 1}}, 16), 100.00, 10.00, 0, 14.40, 104.40};
        c.terms.discount_type = "percent";
        c.terms.discount_value = 10;
        cases.push_back(c);
    }
    {
        SaleCase c{"invoice discount amount", terms({{1, 4, 25.00, 0, 1}}, 0), 100.00, 7.50, 0, 0, 92.50};
        c.terms.discount_value = 7.50;
        cases.push_back(c);
    }
    {
        // 50.00 taxed 8.00, and 15.00 delivery untaxed: 73.00.
        SaleCase c{"delivery", terms({{1, 5, 10.00, 0, 1}}, 16), 50.00, 0, 0, 8.00, 73.00};
        c.terms.delivery_fee = 15.00;
        cases.push_back(c);
    }
    {
        // In dollars at 3.75: A 4.00 and B 3.00; the bundle's 22.50 shekels are 6.00 dollars, 1.00 off;
        // 6.00 taxed 0.96.
        SaleCase c{"another currency", terms({{1, 1, 4.00, 0, 1}, {2, 1, 3.00, 0, 1}}, 16), 7.00, 0, 1.00, 0.96, 6.96};
        c.terms.bundles = {{"pair", 22.50, 1, 2}};
        c.terms.currency_code = "USD";
        c.terms.exchange_rate = 3.75;
        cases.push_back(c);
    }
    {
        // 50.00 taxed 8.00, then 5.00 of points: 53.00.
        SaleCase c{"loyalty points", terms({{1, 5, 10.00, 0, 1}}, 16), 50.00, 0, 0, 8.00, 53.00};
        c.terms.loyalty_discount = 5.00;
        cases.push_back(c);
    }
    return cases;
}

}  // namespace orvessa::testing
