// One logger: lines are written whole under a lock, so lines of worker threads never interleave.
#include "store/core/log.hpp"

#include <iostream>
#include <mutex>
#include <string>

namespace orvessa::log {

namespace {

std::mutex& log_mutex() {
    static std::mutex mutex;
    return mutex;
}

ErrorSink& error_sink() {
    static ErrorSink sink;
    return sink;
}

void write_line(std::string_view tag, std::string_view message) {
    std::string line;
    line.reserve(tag.size() + message.size() + 3);
    if (!tag.empty()) line.append(tag).append(": ");
    line.append(message).push_back('\n');
    std::cout << line << std::flush;
}

}  // namespace

void debug(std::string_view tag, std::string_view message) {
    std::lock_guard lock(log_mutex());
    write_line(tag, message);
}

void error(std::string_view tag, std::string_view message) {
    ErrorSink sink;
    {
        std::lock_guard lock(log_mutex());
        write_line(tag, message);
        sink = error_sink();
    }
    if (sink) {
        try {
            sink(tag, message);
        } catch (...) {
            // The error log is best effort: a full disk must not turn a logged failure into a crash.
        }
    }
}

void set_error_sink(ErrorSink sink) {
    std::lock_guard lock(log_mutex());
    error_sink() = std::move(sink);
}

}  // namespace orvessa::log
