// A section does not reach into another section it does not name.
#include "ui/pos/pos_screen.hpp"
