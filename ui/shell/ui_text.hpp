// How screens reach their texts: every visible text of the shell goes through the localization layer here.
#pragma once
#include <QString>
#include <string>
#include <string_view>

class QObject;
namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::ui {

// An Arabic text the screen carries, in the current language (the product's `tr`).
QString tr_text(std::string_view arabic);
// A keyed text from the translation table (the product's `t`).
QString key_text(std::string_view key);
// A name the user typed or the program seeded (customers, products, categories, accounts): a seeded name's
// English while English is active, any other name as typed (never transliterated).
QString name_text(std::string_view name);
// A stored sentence (a journal description): in English when it is wholly the program's own wording.
QString sentence_text(std::string_view sentence);
// A text the screen carries in both languages: the Arabic one while Arabic is active.
QString pair_text(std::string_view arabic, std::string_view english);

// Binds `property` of `target` to a two-language text, set now and again on every language switch.
void bind_pair(i18n::TextBindings& texts, QObject* target, const char* property, std::string arabic,
               std::string english);

// Switches the language ("ar" or "en") and always sets the window direction to match it, also when the
// language was already the current one (the direction may have been changed meanwhile).
void apply_language(std::string_view code);

// Dates and times are read left to right in both languages: kept as one left-to-right run inside a line or
// a cell laid out right to left, so "2026-03-15 14:05" never shows as "14:05 2026-03-15".
QString ltr_isolated(const QString& text);
// A stored UTC time ("YYYY-MM-DD HH:MM:SS") as the local "YYYY-MM-DD HH:MM" (other formats by strftime),
// isolated as above; a text that is no such time is shown as it is.
QString local_moment(std::string_view utc_text, const char* format = "%Y-%m-%d %H:%M");
// The text without the isolation marks (for files made from what a screen shows).
QString without_isolation(QString text);

QString qs(std::string_view utf8);
std::string utf8(const QString& text);

}  // namespace orvessa::ui
