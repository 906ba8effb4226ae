// Language and currency state shared by every thread of the process.
#include "i18n/language.hpp"

#include <atomic>
#include <mutex>

namespace orvessa::i18n {

namespace {

std::atomic<bool> g_english{false};

std::mutex& currency_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& currency_text() {
    static std::string text = "₪";
    return text;
}

}  // namespace

void set_language(std::string_view code) {
    if (code == kArabic) g_english = false;
    else if (code == kEnglish) g_english = true;
}

std::string get_language() { return g_english ? kEnglish : kArabic; }

bool is_english() { return g_english; }

bool is_rtl() { return !g_english; }

void set_currency(std::string_view text) {
    std::lock_guard lock(currency_mutex());
    currency_text() = std::string(text);
}

std::string get_currency() {
    std::lock_guard lock(currency_mutex());
    return currency_text();
}

}  // namespace orvessa::i18n
