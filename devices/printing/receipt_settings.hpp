// The printing settings, read once when a PrinterManager is made.
#pragma once
#include <string>

namespace orvessa {
class Store;
}

namespace orvessa::devices {

struct ReceiptSettings {
    std::string printer_name;              // a printer target (see raw_transport.hpp); empty = default printer
    std::string printer_type = "thermal_80";
    bool drawer_kick_enabled = true;
    bool auto_open_drawer = true;           // "0" = the drawer never opens by itself
    std::string store_name = "أورفيسا";
    std::string store_name_en = "Orvessa";
    std::string store_phone, store_address, store_address_en, tax_number;
    std::string store_footer = "شكراً لزيارتكم!";
    std::string store_footer_en = "Thank you for your visit!";
    std::string currency_symbol;            // the display currency

    bool prints_a4() const;

    static ReceiptSettings read(Store& store);
};

}  // namespace orvessa::devices
