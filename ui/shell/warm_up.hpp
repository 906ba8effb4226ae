// Reads, shortly after the main window opens, the lists most screens start with, so first visits are quick.
#pragma once

#include "store/core/actor.hpp"

class QObject;

namespace orvessa {
class Store;
}

namespace orvessa::ui {

// Runs in the background; nothing happens once `owner` is gone.
void start_warm_up(Store* db, const Actor& actor, QObject* owner);

}  // namespace orvessa::ui
