// Reprints and receipt streams from a terminal.
#include "cli/receipt_commands.hpp"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "devices/printing/printer_manager.hpp"
#include "devices/printing/receipt_preview.hpp"
#include "i18n/language.hpp"
#include "store/core/database.hpp"

namespace orvessa {

namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

std::optional<int64_t> invoice_id_of(const std::string& text) {
    try {
        size_t used = 0;
        const long long id = std::stoll(text, &used);
        if (used == text.size() && id > 0) return id;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Receipts show amounts with the display currency, as the desktop sets it at start-up.
devices::PrinterManager make_printer(Database& db, const Actor& actor) {
    db.initialize();
    i18n::set_currency(db.get_setting("currency", "ILS").value_or("ILS"));
    return devices::PrinterManager(db, actor);
}

}  // namespace

int print_receipt_command(Database& db, const Actor& actor, const std::vector<std::string>& rest) {
    std::optional<int64_t> id = rest.empty() ? std::nullopt : invoice_id_of(rest[0]);
    const bool printer_given = rest.size() == 3 && rest[1] == "--printer";
    if (!id || (rest.size() != 1 && !printer_given)) {
        std::cerr << "orvessa-cli: usage: print-receipt INVOICE_ID [--printer TARGET]\n";
        return kUsage;
    }
    devices::PrinterManager printer = make_printer(db, actor);
    if (printer_given) printer.set_printer(rest[2]);
    const devices::PrintResult result = printer.print_invoice(*id);
    std::cout << Json{{"success", result.success}, {"printed_raw", result.printed_raw}, {"message", result.message},
                      {"document", result.document.string()}}
                     .dump()
              << std::endl;
    return result.success ? 0 : kRefused;
}

int receipt_bytes_command(Database& db, const Actor& actor, const std::vector<std::string>& rest) {
    std::optional<int64_t> id = rest.empty() ? std::nullopt : invoice_id_of(rest[0]);
    const bool picture = rest.size() == 3 && rest[1] == "--png";
    if (!id || (rest.size() != 1 && !picture)) {
        std::cerr << "orvessa-cli: usage: receipt-bytes INVOICE_ID [--png FILE]\n";
        return kUsage;
    }
    const std::optional<std::string> bytes = make_printer(db, actor).receipt_bytes(*id);
    if (!bytes) {
        std::cerr << "orvessa-cli: no invoice " << *id << "\n";
        return kRefused;
    }
    if (picture) {
        if (!devices::receipt_preview(*bytes).save(QString::fromStdString(rest[2]), "PNG")) {
            std::cerr << "orvessa-cli: cannot write " << rest[2] << "\n";
            return kRefused;
        }
        return 0;
    }
    std::cout.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    std::cout.flush();
    return 0;
}

}  // namespace orvessa
