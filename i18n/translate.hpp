// `t` (keyed texts) and `tr` (Arabic texts carried by screens) in the current language.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "i18n/literal_map.hpp"
#include "i18n/translation_table.hpp"

namespace orvessa::i18n {

// The text of `key` in the current language from the shipped table.
std::string t(std::string_view key);

// The English of an Arabic text while English is active; the text unchanged otherwise.
std::string tr(std::string_view text);

// A name someone typed or the program seeded (customer, product, category, account, currency): while English
// is active, the English of a seeded name the maps hold whole; any other name exactly as it was typed, never
// transliterated letter by letter.
std::string tr_name(std::string_view text);

// A stored sentence such as a journal description: in English when the maps cover all of its Arabic (the
// program's own wording), otherwise exactly as it was written.
std::string tr_sentence(std::string_view text);

// The rules behind `t` and `tr`, over a given table and map (the functions above use the shipped ones).
std::string translate_key(const TranslationTable& table, std::string_view key, bool english,
                          const std::function<std::string(std::string_view)>& literal);
std::string translate_literal(const LiteralMap& map, std::string_view text);
std::string translate_name(const LiteralMap& map, std::string_view text);
std::string translate_sentence(const LiteralMap& map, std::string_view text);

// "low_stock_alert" -> "Low Stock Alert".
std::string key_to_words(std::string_view key);

}  // namespace orvessa::i18n
