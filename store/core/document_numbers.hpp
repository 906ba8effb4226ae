// Day-counted document numbers: PREFIX + today as YYYYMMDD + "-" + a zero-padded sequence (4 digits unless told).
#pragma once
#include <string>

namespace orvessa {

class Connection;

// One more than the count of today's numbers of the prefix, stepping past a number already taken (a deleted
// document leaves a gap the count would step into). Callers draw it under the write lock of the document's
// own transaction, so a second workstation waits and then counts this document too.
// `table` and `column` are the program's own names, never user input.
std::string next_day_number(Connection& connection, const std::string& prefix, const char* table, const char* column,
                            int digits = 4);

}  // namespace orvessa
