// CrashReporter: records in errors.log, the terminate handler and crash_log.txt.
#include "app/crash_reporter.hpp"

#include <cxxabi.h>
#include <execinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "store/core/clock.hpp"
#include "store/core/log.hpp"

namespace orvessa {
namespace fs = std::filesystem;
namespace {

// Records errors as text in a local errors.log and hooks into std::terminate so that an uncaught
// exception is written down before the process ends. The terminate handler and direct callers both
// go through the single reporter from get_reporter(), which adds device and system details and
// appends a record. The handler replaced at installation is kept here and called afterwards.
// write_crash_log is a separate path with its own file in the working directory.
std::terminate_handler previous_handler = nullptr;

std::string host_name() {
    char name[256] = {};
    // One byte is held back so the zeroed buffer stays terminated even if a long name is cut off.
    if (gethostname(name, sizeof name - 1) != 0) return "unknown";
    return name;
}

std::string system_and_release() {
    utsname info{};
    if (uname(&info) != 0) return "unknown";
    return std::string(info.sysname) + " " + info.release;
}

std::string native_stack() {
    void* frames[64];
    int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    // backtrace_symbols can return null when memory runs out, in which case the stack text is left
    // empty.
    for (int i = 0; symbols && i < count; ++i) text += std::string("  ") + symbols[i] + "\n";
    // The strings live in the same block as the array, so this one call frees them all.
    std::free(symbols);
    return text;
}

void on_terminate() {
    get_reporter().report_error(describe_current_exception(), "Global Unhandled Exception");
    if (previous_handler) previous_handler();
    // A terminate handler must not return, so this ends the process if there was no earlier
    // handler or it came back.
    std::abort();
}

}  // namespace

fs::path error_log_folder() {
    const char* local = std::getenv("LOCALAPPDATA");
    // An unset or empty variable falls back to the current directory.
    fs::path base = local && *local ? fs::path(local) : fs::current_path();
    return base / "OrvessaPOS" / "logs";
}

// Gives an empty string when no exception is being handled, which report_error uses to choose its
// text. The stack is that of this call, not of the throw.
std::string describe_current_exception() {
    std::exception_ptr current = std::current_exception();
    if (!current) return "";
    std::ostringstream out;
    const char* type_name = abi::__cxa_current_exception_type() ? abi::__cxa_current_exception_type()->name() : "";
    int status = 0;
    char* demangled = abi::__cxa_demangle(type_name, nullptr, nullptr, &status);
    out << "Traceback (most recent call last):\n" << native_stack();
    try {
        // Rethrown and caught on the spot, since this is how the exception's what() text can be
        // reached.
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        // If demangling fails the raw type name is printed; on success "St13runtime_error" reads
        // "std::runtime_error".
        out << (status == 0 && demangled ? demangled : type_name) << ": " << error.what();
    } catch (...) {
        out << (status == 0 && demangled ? demangled : type_name) << ": unknown error";
    }
    std::free(demangled);
    return out.str();
}

fs::path CrashReporter::log_file() const {
    return (m_folder_override.empty() ? error_log_folder() : m_folder_override) / "errors.log";
}

// Failures go to the debug log and are not thrown on, because this also runs while the process is
// terminating.
void CrashReporter::append_record(const std::string& message) {
    try {
        fs::path file = log_file();
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::app | std::ios::binary);
        if (!out) throw std::runtime_error("cannot open " + file.string());
        out << "--- " << local_timestamp() << " ---\n" << message << "\n\n";
        if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
    } catch (const std::exception& error) {
        log::debug("CRASH_REPORTER", std::string("Local log failed: ") + error.what());
    }
}

void CrashReporter::report_error(const std::string& error, const std::string& context) {
    // An exception being handled takes precedence over the text passed in, as it carries the type
    // and a stack.
    std::string handled = describe_current_exception();
    std::ostringstream message;
    message << "DEVICE: " << host_name() << "\n"
            << "OS: " << system_and_release() << "\n"
            << "CONTEXT: " << context << "\n"
            << "ERROR: " << (handled.empty() ? error : handled);
    append_record(message.str());
    log::debug("CRASH_REPORTER", "Error logged locally. Context: " + context);
}

void CrashReporter::report_startup() {
    append_record("✅ تشغيل النظام | الجهاز: " + host_name() + " | الوقت: " + local_timestamp());
}

void CrashReporter::install_global_handler() {
    std::terminate_handler replaced = std::set_terminate(on_terminate);
    // On a second installation the replaced handler is on_terminate itself; storing it would make
    // the handler call itself without end.
    if (replaced != on_terminate) previous_handler = replaced;
}

bool CrashReporter::setup_from_db(Database&) {
    try {
        install_global_handler();
        return true;
    } catch (...) {
        return false;
    }
}

CrashReporter& get_reporter() {
    static CrashReporter reporter;
    return reporter;
}

void write_crash_log(const std::string& details) {
    try {
        auto now = clock().now();
        // The part below one second, padded to six digits when written: 4200 microseconds appear
        // as .004200.
        auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
        std::ofstream out("crash_log.txt", std::ios::app | std::ios::binary);
        out << "\n--- CRASH AT " << format_local(now, "%Y-%m-%d %H:%M:%S") << '.' << std::setw(6)
            << std::setfill('0') << micros << " ---\n"
            << details << "\n"
            << std::string(30, '-') << "\n";
    } catch (...) {
    }
}

}  // namespace orvessa
