// Numbers in imported cells as people write them: thousands separators, a decimal comma, Arabic-Indic digits.
#pragma once
#include <string_view>

namespace orvessa::external_import {

struct CellNumber {
    enum class State { Empty, Number, Unreadable };
    State state = State::Empty;
    double value = 0;

    bool empty() const { return state == State::Empty; }
    bool unreadable() const { return state == State::Unreadable; }
};

// "1,234.50", "1.234,50", "1٬250,5" and "١٢٣٤٫٥" all read as numbers; a single comma is a decimal comma, as in
// the exports this reads. Blank is Empty; anything that is not a whole number reading (letters, two decimal
// points) is Unreadable, never a silent 0.
CellNumber read_cell_number(std::string_view text);

}  // namespace orvessa::external_import
