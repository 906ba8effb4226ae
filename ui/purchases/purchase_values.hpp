// Reading the values the purchase screens show and take: a product row's text and numbers, a typed number,
// an amount with two decimals.
#pragma once
#include <QString>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa::ui {

std::string row_text(const Json& row, const char* key);    // empty when missing or null
double row_number(const Json& row, const char* key);       // 0 when missing or not a number
std::optional<double> typed_number(const QString& text);  // none when the text is not a finite number
QString price_text(double value);                         // "1,234.50"

}  // namespace orvessa::ui
