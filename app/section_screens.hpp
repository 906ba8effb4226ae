// The screens of the menu's sections, registered once with the shell before the first window opens.
#pragma once

namespace orvessa::ui {

// Safe to call more than once; later calls change nothing.
void register_section_screens();

}  // namespace orvessa::ui
