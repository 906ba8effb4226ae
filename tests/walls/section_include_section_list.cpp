// Only the program knows the list of sections.
#include "app/section_screens.hpp"
