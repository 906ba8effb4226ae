// The cash operations as the store exposes them: JSON in and out, typed calls inside.
#include "store/cash/cash_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/cash/cash_book.hpp"
#include "store/cash/expenses.hpp"
#include "store/cash/shifts.hpp"
#include "store/cash/vouchers.hpp"
#include "store/core/common_requests.hpp"
#include "store/core/database.hpp"

namespace orvessa {

namespace {


// A voucher's fields after the party's id, whose name differs between receipts and payments; the check's
// three texts arrive flat and are gathered into the check.
struct VoucherArguments : VoucherRequest {
    std::string check_number;
    std::string check_bank_name;
    std::string check_due_date;

    static auto after_party() {
        using R = VoucherArguments;
        return std::tuple{field("amount", &R::amount),
                          field("user_id", &R::user_id).acting(),
                          field("branch_id", &R::branch_id),
                          field("notes", &R::notes, nullptr),
                          field("payment_channel", &R::payment_channel, "cash"),
                          parsed("bank_account_id", &R::bank_account_id, json_id, nullptr),
                          field("currency_code", &R::currency_code, "ILS"),
                          field("exchange_rate", &R::exchange_rate, 1.0),
                          field("reference_type", &R::reference_type, nullptr),
                          field("reference_id", &R::reference_id, nullptr),
                          field("check_number", &R::check_number, nullptr),
                          field("check_bank_name", &R::check_bank_name, nullptr),
                          field("check_due_date", &R::check_due_date, nullptr)};
    }
    VoucherRequest request() const {
        VoucherRequest request = *this;
        request.check = {check_number, check_bank_name, check_due_date};
        return request;
    }
};

struct ReceiptVoucher : VoucherArguments {
    static auto fields() {
        return std::tuple_cat(std::tuple{field("customer_id", &ReceiptVoucher::party_id)}, after_party());
    }
};

struct PaymentVoucher : VoucherArguments {
    static auto fields() {
        return std::tuple_cat(std::tuple{field("supplier_id", &PaymentVoucher::party_id)}, after_party());
    }
};

struct ShiftUser {
    std::optional<int64_t> user_id;
    static auto fields() { return std::tuple{field("user_id", &ShiftUser::user_id).acting()}; }
};

struct ShiftOpening {
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    double opening_cash = 0;
    static auto fields() {
        return std::tuple{field("user_id", &ShiftOpening::user_id).acting(), field("branch_id", &ShiftOpening::branch_id),
                          field("opening_cash", &ShiftOpening::opening_cash)};
    }
};

struct ShiftId {
    int64_t shift_id = 0;
    static auto fields() { return std::tuple{field("shift_id", &ShiftId::shift_id)}; }
};

struct ShiftClose {
    int64_t shift_id = 0;
    double final_cash = 0;
    std::optional<std::string> notes;
    static auto fields() {
        return std::tuple{field("shift_id", &ShiftClose::shift_id), field("final_cash", &ShiftClose::final_cash),
                          field("notes", &ShiftClose::notes, nullptr)};
    }
};

struct ExpenseArguments : ExpenseRequest {
    static auto fields() {
        using R = ExpenseArguments;
        return std::tuple{field("category", &R::category),
                          field("amount", &R::amount),
                          field("description", &R::description),
                          field("user_id", &R::user_id).acting(),
                          field("branch_id", &R::branch_id),
                          field("currency_code", &R::currency_code, "ILS"),
                          field("exchange_rate", &R::exchange_rate, 1.0),
                          parsed("project_id", &R::project_id, json_id, nullptr)};
    }
};

struct VoucherType {
    std::string voucher_type;
    static auto fields() { return std::tuple{field("voucher_type", &VoucherType::voucher_type)}; }
};

struct VoucherList : OptionalPeriod {
    std::optional<std::string> voucher_type;
    std::optional<std::string> party_type;
    std::optional<int64_t> limit;
    static auto fields() {
        using R = VoucherList;
        return std::tuple_cat(
            std::tuple{field("voucher_type", &R::voucher_type, nullptr), field("party_type", &R::party_type, nullptr)},
            bounds(), std::tuple{field("limit", &R::limit, 500)});
    }
};

struct CashBookArguments : CashBookRow {
    static auto fields() {
        using R = CashBookArguments;
        return std::tuple{field("transaction_type", &R::transaction_type),
                          field("amount", &R::amount),
                          field("description", &R::description, nullptr),
                          field("user_id", &R::user_id, nullptr).acting(),
                          field("branch_id", &R::branch_id, nullptr),
                          field("reference_type", &R::reference_type, nullptr),
                          field("reference_id", &R::reference_id, nullptr)};
    }
};

Json closing_json(const ShiftClosing& closing) {
    return {{"success", true},
            {"expected_cash", closing.expected_cash},
            {"counted_cash", closing.counted_cash},
            {"difference", closing.difference},
            {"total_sales", closing.total_sales},
            {"total_returns", closing.total_returns}};
}

void register_drawer_and_shifts(OperationRegistry& r) {
    r.add<OptionalPeriod>({"get_drawer_transactions", Access::needs("pos_access")}, [](Database& db, const OptionalPeriod& q) -> Json {
        return get_drawer_transactions(db, q.start_date, q.end_date);
    });
    r.add<NoArguments>({"get_drawer_balance", Access::needs("pos_access")},
                       [](Database& db, const NoArguments&) -> Json { return get_drawer_balance(db); });
    r.add<ShiftUser>({"get_active_shift", Access::needs("pos_access")},
                     [](Database& db, const ShiftUser& q) -> Json { return get_active_shift(db, q.user_id); });
    r.add<ShiftOpening>({"open_shift", Access::needs("pos_access")}, [](Database& db, const ShiftOpening& q) -> Json {
        return open_shift(db, q.user_id.value_or(0), q.branch_id, q.opening_cash);
    });
    r.add<ShiftId>({"get_shift_expected_cash", Access::needs("pos_access")},
                   [](Database& db, const ShiftId& q) -> Json { return shift_expected_cash(db, q.shift_id); });
    r.add<ShiftClose>({"close_shift", Access::needs("pos_access")}, [](Database& db, const ShiftClose& q) -> Json {
        return closing_json(close_shift(db, q.shift_id, q.final_cash, q.notes));
    });
}

void register_expenses_and_vouchers(OperationRegistry& r) {
    r.add<ExpenseArguments>({"create_expense", Access::needs("accounting_view")},
                            [](Database& db, const ExpenseArguments& q) -> Json { return create_expense(db, q); });
    r.add<ReceiptVoucher>({"create_receipt_voucher", Access::needs("accounting_view")},
                          [](Database& db, const ReceiptVoucher& q) -> Json { return create_receipt_voucher(db, q.request()); });
    r.add<PaymentVoucher>({"create_payment_voucher", Access::needs("accounting_view")},
                          [](Database& db, const PaymentVoucher& q) -> Json { return create_payment_voucher(db, q.request()); });
    r.add<VoucherType>({"generate_voucher_number", Access::needs("accounting_view")},
                       [](Database& db, const VoucherType& q) -> Json { return generate_voucher_number(db, q.voucher_type); });
    r.add<VoucherList>({"get_financial_vouchers", Access::needs("accounting_view")}, [](Database& db, const VoucherList& q) -> Json {
        return get_financial_vouchers(db, q.voucher_type, q.party_type, q.start_date, q.end_date, q.limit);
    });
}

void register_cash_book(OperationRegistry& r) {
    r.add<CashBookArguments>({"add_cash_transaction", Access::needs("accounting_view")},
                             [](Database& db, const CashBookArguments& row) -> Json { return add_cash_transaction(db, row); });
    r.add<OptionalPeriod>({"get_cash_transactions", Access::needs("accounting_view")}, [](Database& db, const OptionalPeriod& q) -> Json {
        return get_cash_transactions(db, q.start_date, q.end_date);
    });
    r.add<NoArguments>({"get_cash_balance", Access::needs("accounting_view")},
                       [](Database& db, const NoArguments&) -> Json { return get_cash_balance(db); });
    r.add<RequiredPeriod>({"get_cogs_distributed", Access::needs("reports_view")}, [](Database& db, const RequiredPeriod& q) -> Json {
        return get_cogs_distributed(db, q.start_date, q.end_date);
    });
}

}  // namespace

void register_cash_operations(OperationRegistry& registry) {
    register_drawer_and_shifts(registry);
    register_expenses_and_vouchers(registry);
    register_cash_book(registry);
}

}  // namespace orvessa
