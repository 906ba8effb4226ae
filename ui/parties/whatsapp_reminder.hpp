// Debt reminders through WhatsApp: the number a phone becomes, the reminder's text and the click-to-chat address.
#pragma once
#include <optional>
#include <string>

class QUrl;

namespace orvessa::ui {

// The digits of `phone` as an international number: a leading "00" dropped, a leading "0" replaced by the
// default country code (its digits; "970" when it has none). None when fewer than 8 digits remain.
std::optional<std::string> whatsapp_number(const std::string& phone, const std::string& default_country_code);

// The reminder in the current language; `amount` is the absolute balance, `name` "العميل" when empty.
std::string reminder_text(const std::string& name, double amount, const std::string& currency, bool english);

// https://wa.me/{number}?text={url-encoded text}
QUrl whatsapp_url(const std::string& number, const std::string& text);

}  // namespace orvessa::ui
