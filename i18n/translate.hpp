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

// The rules behind `t` and `tr`, over a given table and map (the functions above use the shipped ones).
std::string translate_key(const TranslationTable& table, std::string_view key, bool english,
                          const std::function<std::string(std::string_view)>& literal);
std::string translate_literal(const LiteralMap& map, std::string_view text);

// "low_stock_alert" -> "Low Stock Alert".
std::string key_to_words(std::string_view key);

}  // namespace orvessa::i18n
