/*
 * Turns a phone number and a balance into a WhatsApp chat link, through three functions that keep
 * no state: the number and the text are prepared separately and joined in whatsapp_url().
 */
#include "ui/parties/whatsapp_reminder.hpp"

#include <QLocale>
#include <QUrl>
#include <cctype>
#include <cmath>

#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// The unsigned char matters: isdigit() is undefined for the negative values that UTF-8 bytes can
// have as plain char.
std::string digits_of(const std::string& text) {
    std::string digits;
    for (unsigned char c : text)
        if (std::isdigit(c)) digits += static_cast<char>(c);
    return digits;
}

}  // namespace

std::optional<std::string> whatsapp_number(const std::string& phone, const std::string& default_country_code) {
    std::string digits = digits_of(phone);
    if (digits.empty()) return std::nullopt;
    // "00" must be tested before "0", or the country code would be put before an international
    // number. With code 970, "0123 4567" becomes "9701234567".
    if (digits.rfind("00", 0) == 0) {
        digits.erase(0, 2);
    } else if (digits[0] == '0') {
        std::string code = digits_of(default_country_code);
        digits = (code.empty() ? "970" : code) + digits.substr(1);
    }
    if (digits.size() < 8) return std::nullopt;
    return digits;
}

// A balance of -1234.5 reads "1,234.50", in Latin digits in both languages.
std::string reminder_text(const std::string& name, double amount, const std::string& currency, bool english) {
    std::string shown = utf8(QLocale(QLocale::English).toString(std::fabs(amount), 'f', 2));
    if (english)
        return "Dear " + (name.empty() ? std::string("Customer") : name) +
               ", this is a payment reminder from Orvessa POS. Your outstanding balance is " + shown + " " + currency +
               ". Please contact us to settle your account. Thank you.";
    return "عزيزي/عزيزتي " + (name.empty() ? std::string("العميل") : name) + "، نود تذكيركم بوجود رصيد مستحق بقيمة " +
           shown + " " + currency + ". يرجى التواصل معنا لتسوية الحساب. شكراً لكم.";
}

QUrl whatsapp_url(const std::string& number, const std::string& text) {
    return QUrl("https://wa.me/" + qs(number) + "?text=" + QString::fromLatin1(QUrl::toPercentEncoding(qs(text))),
                QUrl::StrictMode);
}

}  // namespace orvessa::ui
