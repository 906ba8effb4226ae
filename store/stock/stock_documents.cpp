// Stock documents: branch-to-branch transfers and stock adjustments, each written whole or not at all.
#include <nlohmann/json.hpp>

#include "store/access/audit.hpp"
#include "store/catalog/catalog_support.hpp"
#include "store/stock/stock.hpp"
#include "store/stock/stock_documents.hpp"
#include "store/stock/stock_registration.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa::commerce {
namespace {

struct DocumentSeries {
    const char* prefix;
    const char* table;
    const char* column;
};
constexpr DocumentSeries kTransfers{"TRF-", "warehouse_transfers", "transfer_number"};
constexpr DocumentSeries kAdjustments{"ADJ-", "inventory_adjustments", "adjustment_number"};

// PREFIX-YYYYMMDD-NNNN for today. Callers that write the document draw it after BEGIN IMMEDIATE, so two
// workstations cannot count the same day at once. The next number follows the highest one taken, which is
// the count plus one while none is missing and still free when one is.
std::string next_document_number(Connection& connection, const DocumentSeries& series) {
    std::string day = today();
    std::string prefix = std::string(series.prefix) + day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2) + "-";
    std::string sql = std::string("SELECT COALESCE(MAX(CAST(substr(") + series.column + ", ?2) AS INTEGER)), 0) FROM " +
                      series.table + " WHERE " + series.column + " LIKE ?1";
    Statement statement = connection.cached(sql);
    statement.bind_text(1, prefix + "%").bind_int(2, static_cast<int64_t>(prefix.size()) + 1);
    statement.step();
    int64_t next = statement.get_int(0) + 1;
    char sequence[24];
    std::snprintf(sequence, sizeof sequence, "%04lld", static_cast<long long>(next));
    return prefix + sequence;
}

const Json& member(const Json& entry, const char* name) {
    static const Json kNull = nullptr;
    auto found = entry.find(name);
    return found == entry.end() ? kNull : *found;
}

// A transfer or adjustment without lines would take a number and say nothing.
void require_lines(const Json& items) {
    if (!items.is_array() || items.empty())
        throw UserError("no_document_lines", "أضف منتجاً واحداً على الأقل", "Add at least one product");
}

StockChange document_change(int64_t product_id, double quantity, const char* type, const char* reference_type,
                            int64_t document_id, const Json& user_id, int64_t branch_id, std::string notes) {
    StockChange change;
    change.product_id = product_id;
    change.quantity_change = quantity;
    change.movement_type = type;
    change.reference_type = reference_type;
    change.reference_id = document_id;
    change.user_id = user_id;
    change.branch_id = branch_id;
    change.notes = std::move(notes);
    return change;
}

std::pair<int64_t, std::string> create_warehouse_transfer(Database& db, int64_t from_branch, int64_t to_branch,
                                                          const Json& user_id, const Json& items, const Json& notes) {
    if (from_branch == to_branch) throw UserError("same_branch", "لا يمكن التحويل لنفس الفرع", "Stock cannot be transferred to the same branch");
    require_lines(items);
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    std::string number = next_document_number(connection, kTransfers);
    connection.execute(
        "INSERT INTO warehouse_transfers (transfer_number, from_branch_id, to_branch_id, user_id, status, notes, "
        "created_at) VALUES (?, ?, ?, ?, 'completed', ?, ?)",
        Json::array({number, from_branch, to_branch, user_id, notes, utc_timestamp()}));
    int64_t transfer_id = connection.last_insert_rowid();
    for (const Json& item : items.is_array() ? items : Json::array()) {
        auto product_id = positive_id(member(item, "product_id"));
        double quantity = json_number(member(item, "quantity"));
        // A negative line would move stock the other way under this transfer's name.
        if (quantity <= 0)
            throw UserError("invalid_quantity", "كمية التحويل يجب أن تكون أكبر من صفر",
                            "A transferred quantity must be greater than zero");
        connection.execute("INSERT INTO transfer_items (transfer_id, product_id, quantity, notes) VALUES (?, ?, ?, ?)",
                           Json::array({transfer_id, member(item, "product_id"), quantity, member(item, "notes")}));
        if (!product_id) continue;
        update_stock(db, document_change(*product_id, -quantity, "transfer_out", "transfer", transfer_id, user_id,
                                         from_branch, "تحويل صادر إلى فرع " + std::to_string(to_branch)));
        update_stock(db, document_change(*product_id, quantity, "transfer_in", "transfer", transfer_id, user_id,
                                         to_branch, "تحويل وارد من فرع " + std::to_string(from_branch)));
    }
    tx.commit();
    db.invalidate_product_caches();
    db.invalidate_reporting_caches();
    return {transfer_id, number};
}

}  // namespace

std::pair<int64_t, std::string> create_stock_adjustment(Database& db, int64_t branch_id, const Json& user_id,
                                                        const std::string& adjustment_type, const Json& items,
                                                        const Json& notes) {
    require_lines(items);
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection);
    std::string number = next_document_number(connection, kAdjustments);
    connection.execute(
        "INSERT INTO inventory_adjustments (adjustment_number, branch_id, user_id, adjustment_type, status, notes, "
        "created_at) VALUES (?, ?, ?, ?, 'completed', ?, ?)",
        Json::array({number, branch_id, user_id, adjustment_type, notes, utc_timestamp()}));
    int64_t adjustment_id = connection.last_insert_rowid();
    int64_t count = 0;
    for (const Json& item : items.is_array() ? items : Json::array()) {
        double expected = json_number(member(item, "expected"));
        double actual = json_number(member(item, "actual"));
        if (actual < 0)
            throw UserError("invalid_quantity", "الكمية المعدودة لا يمكن أن تكون سالبة", "A counted quantity cannot be negative");
        double difference = actual - expected;
        connection.execute(
            "INSERT INTO inventory_adjustment_items (adjustment_id, product_id, expected_quantity, actual_quantity, "
            "difference, notes) VALUES (?, ?, ?, ?, ?, ?)",
            Json::array({adjustment_id, member(item, "product_id"), expected, actual, difference,
                         member(item, "notes")}));
        ++count;
        auto product_id = positive_id(member(item, "product_id"));
        if (difference == 0 || !product_id) continue;
        update_stock(db, document_change(*product_id, difference, difference > 0 ? "adjustment_in" : "adjustment_out",
                                         "adjustment", adjustment_id, user_id, branch_id,
                                         "تسوية مخزنية رقم " + number));
    }
    tx.commit();
    db.invalidate_reporting_caches();
    db.invalidate_product_caches();
    if (auto user = positive_id(user_id))
        log_audit(db, *user, "CREATE", "inventory_adjustments", adjustment_id, nullptr,
                  Json{{"number", number}, {"items_count", count}}, "إنشاء تسوية مخزنية " + number);
    return {adjustment_id, number};
}

namespace {

Json as_pair(const std::pair<int64_t, std::string>& result) { return Json::array({result.first, result.second}); }

struct TransferRequest {
    int64_t from_branch_id = 0;
    int64_t to_branch_id = 0;
    Json user_id;
    Json items;
    Json notes;
    static auto fields() {
        using R = TransferRequest;
        return std::tuple{field("from_branch_id", &R::from_branch_id), field("to_branch_id", &R::to_branch_id),
                          field("user_id", &R::user_id).acting(), field("items", &R::items), field("notes", &R::notes, nullptr)};
    }
};

struct AdjustmentRequest {
    int64_t branch_id = 0;
    Json user_id;
    std::string adjustment_type;
    Json items;
    Json notes;
    static auto fields() {
        using R = AdjustmentRequest;
        return std::tuple{field("branch_id", &R::branch_id), field("user_id", &R::user_id).acting(),
                          field("adjustment_type", &R::adjustment_type), field("items", &R::items),
                          field("notes", &R::notes, nullptr)};
    }
};

}  // namespace

void register_stock_document_operations(OperationRegistry& registry) {
    registry.add<NoArguments>({"generate_transfer_number", Access::needs("inventory_view")}, [](Database& db, const NoArguments&) -> Json {
        return next_document_number(db.get_connection(), kTransfers);
    });
    registry.add<NoArguments>({"generate_adjustment_number", Access::needs("inventory_view")}, [](Database& db, const NoArguments&) -> Json {
        return next_document_number(db.get_connection(), kAdjustments);
    });
    registry.add<TransferRequest>({"create_warehouse_transfer", Access::needs("inventory_adjust")},
                                  [](Database& db, const TransferRequest& q) -> Json {
                                      return as_pair(create_warehouse_transfer(db, q.from_branch_id, q.to_branch_id, q.user_id,
                                                                               q.items, q.notes));
                                  });
    registry.add<AdjustmentRequest>({"create_stock_adjustment", Access::needs("inventory_adjust")},
                                    [](Database& db, const AdjustmentRequest& q) -> Json {
                                        return as_pair(create_stock_adjustment(db, q.branch_id, q.user_id, q.adjustment_type,
                                                                               q.items, q.notes));
                                    });
}

}  // namespace orvessa::commerce
