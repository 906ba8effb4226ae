// Corrections that bring the receivables and inventory control accounts back to their subledgers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

void register_control_correction_operations(OperationRegistry& registry);

// Who stands behind a correction: an approval token for `inventory_control_adjustment`, or an administrator
// acting in person (whose own word is the approval).
struct CorrectionApproval {
    std::optional<std::string> token;
    bool administrator_acting = false;
};

// The two lines that would close the inventory gap against the suspense account, or `available` false.
Json build_inventory_control_adjustment_preview(Database& db);
// Spends the approval only when the call succeeds (also when there turns out to be nothing to post).
Json post_inventory_control_adjustment(Database& db, std::optional<int64_t> user_id, const CorrectionApproval& approval,
                                       const std::optional<std::string>& notes);
// Posts receivables and inventory gaps above the tolerance in one entry; guarded like the adjustment above.
Json auto_reconcile_control_accounts(Database& db, std::optional<int64_t> user_id, double tolerance,
                                     const CorrectionApproval& approval);
// Party ledgers normalised and balances rebuilt, then the automatic reconciliation between two readings.
Json run_strict_rebuild_and_reconcile(Database& db, std::optional<int64_t> user_id, double tolerance,
                                      const CorrectionApproval& approval);

}  // namespace orvessa
