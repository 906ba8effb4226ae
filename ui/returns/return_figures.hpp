// The arithmetic of the returns desk: what each ticked line gives back and the refund it adds up to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa::ui {

// One line of the found invoice as the cashier sets it.
struct ReturnLineChoice {
    int64_t product_id = 0;
    int64_t invoice_item_id = 0;  // the sold line given back (0: any line of the product)
    double sold = 0;        // the invoice line's quantity, in its unit
    double unit_price = 0;  // what was paid per unit of the line, before tax
    bool ticked = false;
    std::string quantity_text;  // as typed
};

struct ReturnFigures {
    double net = 0;
    double tax = 0;
    double gross = 0;
};

// The quantity a line gives back: the typed number capped at the sold quantity; 0 when unticked or not a number.
// What earlier returns left of the line is the store's to check, with its own message.
double returned_quantity(const ReturnLineChoice& line);

// Net of the ticked lines, the invoice's tax on it and the two together.
ReturnFigures return_figures(const std::vector<ReturnLineChoice>& lines, double tax_rate);

// The lines handed to create_return: the sold line, product, quantity, unit price and quantity x price, ticked
// lines only.
Json return_items(const std::vector<ReturnLineChoice>& lines);

}  // namespace orvessa::ui
