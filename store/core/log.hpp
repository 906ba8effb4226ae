// The program's messages: one line each, "TAG: message", on the console (the debug channel); errors also go to
// the error log once the program has installed it. Background failures use this, never a dialog.
#pragma once
#include <functional>
#include <string_view>

namespace orvessa::log {

enum class Level { Debug, Error };

// A line on the console: "TAG: message", or the message alone when the tag is empty.
void debug(std::string_view tag, std::string_view message);
// The same line, and a record in the error log when one is installed.
void error(std::string_view tag, std::string_view message);

// Where error lines are recorded besides the console (the error log file); empty removes it.
using ErrorSink = std::function<void(std::string_view tag, std::string_view message)>;
void set_error_sink(ErrorSink sink);

}  // namespace orvessa::log
