// Collecting from a customer as a receipt voucher: the money dialog (amount, currency with its rate, channel,
// bank account), the voucher through the store, and its printable receipt page.
#pragma once
#include <functional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa::ui {

class BackofficeScreen;

using PageOpener = std::function<bool(const std::string& path)>;

// Needs `may_collect` (the customers_manage right); `saved` runs after the voucher is stored and its
// receipt page written (the page's path in the screen's property "last_receipt_page").
void collect_from_customer(BackofficeScreen* screen, bool may_collect, const Json& customer, PageOpener opener,
                           std::function<void()> saved);

// The receipt page in the temporary folder; every value is HTML-escaped.
std::string write_receipt_page(const Json& customer, const Json& voucher, const std::string& channel);

}  // namespace orvessa::ui
