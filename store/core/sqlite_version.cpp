#include "store/core/sqlite_version.hpp"

#include <sqlite3.h>

namespace orvessa {

std::string sqlite_library_version() { return sqlite3_libversion(); }

}  // namespace orvessa
