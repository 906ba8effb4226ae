#include "ui/pos/checkout/checkout_text.hpp"

#include <string>

#include "i18n/language.hpp"
#include "store/core/errors.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::pos {

QString filled(std::string_view key, std::initializer_list<std::pair<const char*, QString>> values) {
    QString text = key_text(key);
    for (const auto& [name, value] : values) text.replace(QString("{%1}").arg(name), value);
    return text;
}

QString error_text(const std::exception& error) {
    if (const auto* refused = dynamic_cast<const UserError*>(&error))
        if (i18n::is_english() && !refused->english().empty()) return qs(refused->english());
    return qs(error.what());
}

bool is_short_stock(const std::exception& error) {
    if (const auto* refused = dynamic_cast<const UserError*>(&error))
        if (refused->code() == "insufficient_stock") return true;
    std::string text = error.what();
    return text.find("مخزون غير كاف") != std::string::npos || text.find("Insufficient stock") != std::string::npos;
}

}  // namespace orvessa::ui::pos
