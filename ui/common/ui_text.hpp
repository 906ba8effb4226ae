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
// A text the screen carries in both languages: the Arabic one while Arabic is active.
QString pair_text(std::string_view arabic, std::string_view english);

// Binds `property` of `target` to a two-language text, set now and again on every language switch.
void bind_pair(i18n::TextBindings& texts, QObject* target, const char* property, std::string arabic,
               std::string english);

// Switches the language ("ar" or "en") and always sets the window direction to match it, also when the
// language was already the current one (the direction may have been changed meanwhile).
void apply_language(std::string_view code);

QString qs(std::string_view utf8);
std::string utf8(const QString& text);

}  // namespace orvessa::ui
