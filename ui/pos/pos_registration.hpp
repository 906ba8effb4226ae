// The till's screens for the shell's section registry.
#pragma once

namespace orvessa::ui::pos {

// Registers the till for the "pos" section of the menu.
void register_pos_screens();

}  // namespace orvessa::ui::pos
