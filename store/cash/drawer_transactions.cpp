// Drawer movements, each tied to the shift its user has open.
#include "store/cash/drawer_transactions.hpp"

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/text.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {


std::optional<int64_t> active_shift_id(Database& db, std::optional<int64_t> user_id) {
    if (!user_id) return std::nullopt;
    Statement shift = db.get_connection().cached(
        "SELECT id FROM shifts WHERE user_id = ? AND status = 'open' ORDER BY opened_at DESC, id DESC LIMIT 1");
    shift.bind_int(1, *user_id);
    std::optional<int64_t> id;
    if (shift.step()) id = shift.get_int(0);
    shift.reset();
    return id;
}

int64_t add_drawer_transaction(Database& db, const DrawerTransaction& movement) {
    Connection& connection = db.get_connection();
    WriteTransaction transaction(connection);
    Statement insert = connection.cached(
        "INSERT INTO drawer_transactions (user_id, branch_id, type, amount, reference_type, reference_id, notes, "
        "currency_code, exchange_rate, shift_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, opt_json(movement.user_id)).bind(2, opt_json(movement.branch_id)).bind_text(3, movement.type);
    insert.bind_double(4, movement.amount).bind(5, opt_json(movement.reference_type));
    insert.bind(6, opt_json(movement.reference_id)).bind(7, opt_json(movement.notes));
    insert.bind_text(8, movement.currency_code.empty() ? "ILS" : movement.currency_code);
    insert.bind_double(9, movement.exchange_rate > 0 ? movement.exchange_rate : 1.0);
    insert.bind(10, opt_json(active_shift_id(db, movement.user_id))).bind_text(11, utc_timestamp());
    insert.run();
    int64_t id = connection.last_insert_rowid();
    transaction.commit();
    return id;
}

namespace {

// A currency left out (null) is the local one; a text given is kept as it is.
std::string currency_or_local(const Json& value) { return value.is_null() ? "ILS" : value_text(value); }

struct DrawerMovement : DrawerTransaction {
    static auto fields() {
        using R = DrawerMovement;
        return std::tuple{field("user_id", &R::user_id).acting(),
                          field("branch_id", &R::branch_id),
                          field("type", &R::type),
                          field("amount", &R::amount),
                          field("reference_type", &R::reference_type, nullptr),
                          field("reference_id", &R::reference_id, nullptr),
                          field("notes", &R::notes, nullptr),
                          parsed("currency_code", &R::currency_code, currency_or_local, "ILS"),
                          field("exchange_rate", &R::exchange_rate, 1.0),
                          accepted("commit", true)};
    }
};

}  // namespace

void register_drawer_transaction_operations(OperationRegistry& registry) {
    registry.add<DrawerMovement>({"add_drawer_transaction", Access::needs("pos_access")},
                                 [](Database& db, const DrawerMovement& movement) -> Json { return add_drawer_transaction(db, movement); });
}

}  // namespace orvessa
