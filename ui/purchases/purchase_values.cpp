/*
 * Turns loosely typed JSON fields and typed text into plain values, with a neutral result in place
 * of an error.
 */
#include "ui/purchases/purchase_values.hpp"

#include <QLocale>
#include <cmath>
#include <nlohmann/json.hpp>

namespace orvessa::ui {

std::string row_text(const Json& row, const char* key) {
    auto found = row.find(key);
    if (found == row.end() || found->is_null()) return {};
    // Other types become their JSON text: the number 12 gives "12".
    return found->is_string() ? found->get<std::string>() : found->dump();
}

double row_number(const Json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

std::optional<double> typed_number(const QString& text) {
    bool ok = false;
    double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString price_text(double value) { return QLocale(QLocale::English).toString(value, 'f', 2); }

}  // namespace orvessa::ui
