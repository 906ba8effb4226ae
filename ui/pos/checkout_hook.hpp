// Where checkout plugs into the till. Payment, fast cash, quotations and reprints belong to the checkout
// module; until one is installed the till says so instead of pretending to take money.
#pragma once
#include <functional>

namespace orvessa::ui {
class POSV4Screen;
}

namespace orvessa::ui::pos {

enum class CheckoutAction { Pay, FastCash, SaveQuotation, Reprint, InvoiceDiscount, RedeemPoints, PaymentShortcut };

// Returns true when the action was taken. `key` is the function key for PaymentShortcut (F3, F9 ... F12).
using CheckoutHandler = std::function<bool(POSV4Screen& screen, CheckoutAction action, int key)>;

// Installed once by the checkout module; an empty handler removes it.
void set_checkout_handler(CheckoutHandler handler);
const CheckoutHandler& checkout_handler();

}  // namespace orvessa::ui::pos
