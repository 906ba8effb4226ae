// Linking a new workstation to its cloud account from a login code, guarded against takeovers.
#pragma once
#include <string>

namespace orvessa {
class Store;
}

namespace orvessa::ui {

class SyncService;

enum class BootstrapOutcome {
    Restored,
    NoSyncEngine,        // a LAN client, or no engine at all: no cloud request is made
    StoreHoldsData,      // only an empty store may be filled from the cloud
    ClientCodeExists,    // changing the account stays an administrator's act in the settings
    UnknownCode,         // the cloud knows no account for this code
    RestoreFailed,       // includes a restore that brought back nothing
};

// Stores the account's client code, restores the account's data and reports how it went. The client code
// is written only for the restore and removed again when the restore fails.
BootstrapOutcome bootstrap_from_code(Store& db, SyncService* sync, const std::string& normalised_code);

// True when none of the business tables holds a row yet.
bool store_holds_no_data(Store& db);

}  // namespace orvessa::ui
