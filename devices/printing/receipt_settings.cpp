// Reads the printing settings with their defaults.
#include "devices/printing/receipt_settings.hpp"

#include <algorithm>
#include <cctype>

#include "devices/printing/workstation_printer.hpp"
#include "i18n/arabic_text.hpp"
#include "i18n/language.hpp"
#include "store/core/store.hpp"

namespace orvessa::devices {

bool ReceiptSettings::prints_a4() const {
    std::string type = i18n::trim(printer_type);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type == "a4";
}

ReceiptSettings ReceiptSettings::read(Store& store) {
    ReceiptSettings s;
    auto text = [&](const char* key, const std::string& fallback) { return store.get_setting(key, fallback).value_or(fallback); };
    s.printer_name = effective_printer_target(i18n::trim(text("printer_name", "")));
    s.printer_type = text("printer_type", s.printer_type);
    s.drawer_kick_enabled = text("drawer_kick_enabled", "1") == "1";
    s.auto_open_drawer = text("auto_open_drawer_on_cash_sale", "1") == "1";
    s.store_name = text("store_name", s.store_name);
    s.store_name_en = text("store_name_en", s.store_name_en);
    s.store_phone = text("store_phone", "");
    s.store_address = text("store_address", "");
    s.store_address_en = text("store_address_en", "");
    s.tax_number = text("tax_number", "");
    s.store_footer = text("store_footer", s.store_footer);
    s.store_footer_en = text("store_footer_en", s.store_footer_en);
    s.currency_symbol = i18n::get_currency();
    return s;
}

}  // namespace orvessa::devices
