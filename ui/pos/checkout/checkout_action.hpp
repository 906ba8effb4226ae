// What the till asks of its checkout: the payment keys and buttons.
#pragma once

namespace orvessa::ui::pos {

enum class CheckoutAction { Pay, FastCash, SaveQuotation, Reprint, InvoiceDiscount, RedeemPoints, PaymentShortcut };

}  // namespace orvessa::ui::pos
