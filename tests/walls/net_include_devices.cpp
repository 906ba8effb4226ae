// The network layer must not reach the devices.
#include "devices/export/formatting.hpp"
