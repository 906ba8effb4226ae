// Day-counted document numbers, counted over a range of the unique number's index.
#include "store/core/document_numbers.hpp"

#include <cstdio>

#include "store/core/clock.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

std::string next_day_number(Connection& connection, const std::string& prefix, const char* table, const char* column,
                            int digits) {
    std::string day = today();
    std::string first = prefix + day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2) + "-";
    std::string past = first.substr(0, first.size() - 1) + ".";  // '.' sorts right after '-'
    const std::string name = std::string(table) + " WHERE " + column;
    // A range on the index: only today's documents are counted, never the history.
    Statement count = connection.cached("SELECT COUNT(*) FROM " + name + " >= ? AND " + column + " < ?");
    count.bind_text(1, first).bind_text(2, past);
    count.step();
    int64_t sequence = count.get_int(0) + 1;
    count.reset();
    Statement taken = connection.cached("SELECT 1 FROM " + name + " = ?");
    for (;; ++sequence) {
        char text[24];
        std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(sequence));
        taken.bind_text(1, first + text);
        bool used = taken.step();
        taken.reset();
        if (!used) return first + text;
    }
}

}  // namespace orvessa
