// The process-wide display language ("ar" or "en") and display currency text.
#pragma once
#include <string>
#include <string_view>

namespace orvessa::i18n {

inline constexpr const char* kArabic = "ar";
inline constexpr const char* kEnglish = "en";

// Ignored unless the code is "ar" or "en"; "ar" until set.
void set_language(std::string_view code);
std::string get_language();
bool is_english();
// The window reads right to left exactly when the language is Arabic.
bool is_rtl();

// The text money is shown with ("₪" until set; start-up sets the chosen currency code).
void set_currency(std::string_view text);
std::string get_currency();

}  // namespace orvessa::i18n
