// The store must not reach the screens.
#include "ui/common/theme.hpp"
