// Devices must not reach up into the screens.
#include "ui/common/theme.hpp"
