// Drawer movements, each tied to the shift its user has open.
#include "store/cash/drawer_transactions.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/number_bounds.hpp"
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
    const double rate = movement.exchange_rate > 0 ? movement.exchange_rate : 1.0;
    if (!(std::fabs(movement.amount) <= kLargestBusinessNumber) || !(std::fabs(movement.amount * rate) <= kLargestBusinessNumber))
        throw number_out_of_range_error();  // the drawer's balance sums these: it must stay a number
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

// Sales, returns, purchases, expenses, vouchers and shifts write their own movements; a caller from outside
// the store writes only the drawer screen's manual deposit (in) and withdrawal (out).
void require_manual_movement(const DrawerMovement& movement, const Args& args) {
    if (args.actor() && args.actor()->is_local_owner()) return;
    const bool in = movement.type == "pay_in" && movement.amount > 0;
    const bool out = movement.type == "pay_out" && movement.amount < 0;
    if (!in && !out)
        throw UserError("invalid_drawer_movement",
                        "حركة الدرج اليدوية إما إيداع (pay_in) بمبلغ موجب أو سحب (pay_out) بمبلغ سالب",
                        "A manual drawer movement is a pay_in of a positive amount or a pay_out of a negative one");
}

}  // namespace

void register_drawer_transaction_operations(OperationRegistry& registry) {
    registry.add<DrawerMovement>({"add_drawer_transaction", Access::needs("pos_access")},
                                 [](Database& db, const DrawerMovement& movement, const Args& args) -> Json {
                                     require_manual_movement(movement, args);
                                     return add_drawer_transaction(db, movement);
                                 });
}

}  // namespace orvessa
