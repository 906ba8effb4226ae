// Where raw receipt bytes go: a network printer, a device or file, or the system's print spooler.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orvessa::devices {

// Printer targets (the `printer_name` setting or --printer):
//   "tcp:HOST" or "tcp:HOST:PORT"  a network receipt printer (port 9100 when none is given)
//   "file:PATH" or "/PATH"          a device (/dev/usb/lp0) or a file; jobs are appended
//   any other name                  a queue of the system spooler, sent as a raw job
//   ""                              the spooler's default printer
class RawTransport {
public:
    virtual ~RawTransport() = default;
    // Hands the whole job over; throws std::runtime_error with a readable reason when it cannot.
    virtual void send(const std::string& job_name, std::string_view bytes) = 0;
};

std::unique_ptr<RawTransport> make_raw_transport(const std::string& target);

// True for a target that names a spooler queue (or the default printer) rather than a socket or a path.
bool is_spooler_target(const std::string& target);

// Asks the system to print a document file (PDF) on `queue`, or the default printer when empty.
void print_file_with_system(const std::filesystem::path& file, const std::string& queue);

}  // namespace orvessa::devices
