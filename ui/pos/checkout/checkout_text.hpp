// Texts of the checkout: keyed texts with their {placeholders} filled, and errors in the current language.
#pragma once
#include <QString>
#include <exception>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace orvessa::ui::pos {

// key_text(key) with each {name} replaced by its value.
QString filled(std::string_view key, std::initializer_list<std::pair<const char*, QString>> values);
// The message of a refused operation in the current language; other errors as they are.
QString error_text(const std::exception& error);
// True for the sales engine's refusal for short stock.
bool is_short_stock(const std::exception& error);

}  // namespace orvessa::ui::pos
