// PrinterManager: prints a sales invoice (raw receipt, or the A4 PDF) and kicks the drawer through the printer.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "store/core/actor.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::devices {

struct ReceiptSettings;
struct ReceiptInvoice;

struct PrintResult {
    bool success = false;
    bool printed_raw = false;          // the receipt went to the receipt printer as a raw job
    std::string message;               // what went wrong, when something did
    std::filesystem::path document;    // the A4 PDF, when one was made (the a4 setting or the fallback)
    bool drawer_opened = false;        // the settings open the drawer with each receipt, and the kick went out
};

struct DrawerResult {
    bool success = false;
    std::string message;
};

// Made for each print request: it reads the printing settings once, when it is made. Reads the invoice as
// `actor` (the logged-in cashier, or the local owner for tools). The store must outlive every print started.
class PrinterManager {
public:
    using FilePrinter = std::function<void(const std::filesystem::path& document)>;
    using PrintDone = std::function<void(const PrintResult&)>;

    PrinterManager(Store& store, Actor actor);

    // Overrides the `printer_name` setting with a printer target (see raw_transport.hpp).
    void set_printer(std::string target);
    // How an A4 document is handed to the system's print action; throws when it cannot be printed.
    void set_file_printer(FilePrinter printer);

    // Prints on a worker thread and returns at once. `done` runs on that worker thread when the job has
    // been handed over (or has failed); a screen posts it back to its own thread.
    void print_invoice_async(int64_t invoice_id, PrintDone done = {}) const;

    // The same print on the caller's thread: kick (when enabled), raw receipt, A4 fallback. Never throws.
    PrintResult print_invoice(int64_t invoice_id) const;

    // ESC p 0 25 250 as its own raw job "Drawer Kick". Fails at once when no printer is set.
    DrawerResult open_drawer() const;

    // The receipt's raw byte stream; nullopt when the invoice does not exist.
    std::optional<std::string> receipt_bytes(int64_t invoice_id) const;

    const ReceiptSettings& settings() const { return *m_settings; }

private:
    PrintResult print_receipt(int64_t invoice_id) const;
    PrintResult print_a4(const ReceiptInvoice& invoice) const;

    Store* m_store;
    Actor m_actor;
    std::shared_ptr<ReceiptSettings> m_settings;
    FilePrinter m_file_printer;
};

}  // namespace orvessa::devices
