// The bootstrap from a code: only on an empty store, never over an existing client code, and a restore
// that brought nothing back counts as a failure.
#include "ui/shell/code_bootstrap.hpp"

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/core/store.hpp"
#include "ui/common/outside_services.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui {
namespace {
// Links an empty workstation to an existing account by storing its client code and restoring its
// data. The checks run from cheap to costly, and the cloud is asked only once the store has
// neither a client code nor data. The stored code survives only a restore that brought back rows;
// the other paths after writing it blank it again.
constexpr const char* kClientCodeKey = "customer_id_persistent_code";
}

bool store_holds_no_data(Store& db) {
    return json_flag(db.call(Actor::anonymous(), "is_store_empty", Json::array(), Json::object()));
}

BootstrapOutcome bootstrap_from_code(Store& db, SyncService* sync, const std::string& code) {
    if (!sync) return BootstrapOutcome::NoSyncEngine;
    try {
        if (!db.get_setting(kClientCodeKey, "").value_or("").empty()) return BootstrapOutcome::ClientCodeExists;
        if (!store_holds_no_data(db)) return BootstrapOutcome::StoreHoldsData;
        std::string client_code = code;
        // Tests the prefix at position 0 only: "ORV-12" is used as the client code itself, while
        // "RMT-12" is first resolved by the cloud.
        if (code.rfind("ORV-", 0) != 0) {
            auto resolved = sync->resolve_client_id_by_access_code(code);
            if (!resolved || resolved->empty()) return BootstrapOutcome::UnknownCode;
            client_code = *resolved;
        }
        db.set_setting(kClientCodeKey, client_code);
        RestoreResult result;
        try {
            result = sync->restore_data();
        } catch (...) {
            // A code left behind would turn the next attempt away with ClientCodeExists.
            db.set_setting(kClientCodeKey, "");
            throw;
        }
        if (result.success && result.restored_rows > 0) return BootstrapOutcome::Restored;
        db.set_setting(kClientCodeKey, "");
        log::debug("BOOTSTRAP_RESTORE_FAILED", result.success ? std::string("the restore brought back no data") : result.message);
        return BootstrapOutcome::RestoreFailed;
    } catch (const std::exception& error) {
        log::debug("BOOTSTRAP_ERROR", error.what());
        return BootstrapOutcome::RestoreFailed;
    }
}

}  // namespace orvessa::ui
