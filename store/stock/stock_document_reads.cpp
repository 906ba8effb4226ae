// The latest transfers and adjustments, so the stock keeper sees what was just posted (and by whom) beside the
// form that posts the next one.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/database.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/stock/stock_registration.hpp"

namespace orvessa::commerce {
namespace {

constexpr int64_t kLongestList = 500;

struct RecentDocuments {
    Json branch_id;
    int64_t limit = 20;
    static auto fields() {
        return std::tuple{field("branch_id", &RecentDocuments::branch_id, nullptr), field("limit", &RecentDocuments::limit, 20)};
    }
    int64_t bounded_limit() const { return std::clamp<int64_t>(limit, 1, kLongestList); }
};

Json recent_adjustments(Database& db, const Json& branch_id, int64_t limit) {
    return db.get_connection().query(
        "SELECT a.id, a.adjustment_number, a.created_at, a.branch_id, b.name AS branch_name, a.adjustment_type, "
        "a.notes, u.full_name AS user_name, "
        "(SELECT COUNT(*) FROM inventory_adjustment_items i WHERE i.adjustment_id = a.id) AS lines, "
        "(SELECT COALESCE(SUM(i.difference), 0) FROM inventory_adjustment_items i WHERE i.adjustment_id = a.id) "
        "AS net_difference "
        "FROM inventory_adjustments a LEFT JOIN branches b ON b.id = a.branch_id LEFT JOIN users u ON u.id = a.user_id "
        "WHERE ?1 IS NULL OR a.branch_id = ?1 ORDER BY a.id DESC LIMIT ?2",
        Json::array({is_blank(branch_id) ? Json(nullptr) : branch_id, limit}));
}

Json recent_transfers(Database& db, const Json& branch_id, int64_t limit) {
    return db.get_connection().query(
        "SELECT t.id, t.transfer_number, t.created_at, t.from_branch_id, f.name AS from_branch_name, t.to_branch_id, "
        "d.name AS to_branch_name, t.notes, u.full_name AS user_name, "
        "(SELECT COUNT(*) FROM transfer_items i WHERE i.transfer_id = t.id) AS lines, "
        "(SELECT COALESCE(SUM(i.quantity), 0) FROM transfer_items i WHERE i.transfer_id = t.id) AS total_quantity "
        "FROM warehouse_transfers t LEFT JOIN branches f ON f.id = t.from_branch_id "
        "LEFT JOIN branches d ON d.id = t.to_branch_id LEFT JOIN users u ON u.id = t.user_id "
        "WHERE ?1 IS NULL OR t.from_branch_id = ?1 OR t.to_branch_id = ?1 ORDER BY t.id DESC LIMIT ?2",
        Json::array({is_blank(branch_id) ? Json(nullptr) : branch_id, limit}));
}

}  // namespace

void register_stock_document_read_operations(OperationRegistry& registry) {
    registry.add<RecentDocuments>({"get_recent_stock_adjustments", Access::needs("inventory_view")},
                                  [](Database& db, const RecentDocuments& q) -> Json {
                                      return recent_adjustments(db, q.branch_id, q.bounded_limit());
                                  });
    registry.add<RecentDocuments>({"get_recent_warehouse_transfers", Access::needs("inventory_view")},
                                  [](Database& db, const RecentDocuments& q) -> Json {
                                      return recent_transfers(db, q.branch_id, q.bounded_limit());
                                  });
}

}  // namespace orvessa::commerce
