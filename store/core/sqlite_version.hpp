// The version of the SQLite library this program runs on, for the about screen (no SQLite header needed).
#pragma once
#include <string>

namespace orvessa {

std::string sqlite_library_version();

}  // namespace orvessa
