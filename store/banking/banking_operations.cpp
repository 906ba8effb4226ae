#include "store/banking/banking_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/core/row_values.hpp"
#include "store/banking/bank_accounts.hpp"
#include "store/banking/bank_reconciliation.hpp"
#include "store/core/common_requests.hpp"

namespace orvessa {


namespace {

struct BankAccountRequest : BankAccountFields {
    static auto account_fields() {
        using F = BankAccountFields;
        return std::tuple{field("account_name", &F::account_name),
                          parsed("linked_account_id", &F::linked_account_id, json_id),
                          field("account_no", &F::account_no, nullptr),
                          field("iban", &F::iban, nullptr),
                          field("swift_code", &F::swift_code, nullptr),
                          field("account_kind", &F::account_kind, "current").null_as_fallback(),
                          field("currency_code", &F::currency_code, "ILS").null_as_fallback(),
                          field("opening_balance", &F::opening_balance, 0),
                          field("notes", &F::notes, nullptr),
                          field("is_active", &F::is_active, 1)};
    }
    static auto fields() { return account_fields(); }
};

struct BankAccountUpdate : BankAccountRequest {
    int64_t bank_account_id = 0;
    std::optional<double> current_balance;
    static auto fields() {
        using R = BankAccountUpdate;
        return std::tuple_cat(std::tuple{field("bank_account_id", &R::bank_account_id)}, account_fields(),
                              std::tuple{field("current_balance", &R::current_balance, nullptr)});
    }
};

struct BankMovementRequest : BankMovement {
    static auto fields() {
        using R = BankMovementRequest;
        return std::tuple{field("bank_account_id", &R::bank_account_id),
                          field("date", &R::tx_date),
                          field("tx_type", &R::tx_type),
                          field("amount", &R::amount),
                          field("reference_type", &R::reference_type, nullptr),
                          parsed("reference_id", &R::reference_id, json_id, nullptr),
                          field("notes", &R::notes, nullptr),
                          parsed("user_id", &R::user_id, json_id, nullptr).acting(),
                          parsed("branch_id", &R::branch_id, json_id, nullptr),
                          parsed("journal_entry_id", &R::journal_entry_id, json_id, nullptr),
                          field("currency_code", &R::currency_code, "ILS").null_as_fallback(),
                          field("exchange_rate", &R::exchange_rate, 1.0),
                          accepted("commit", true)};
    }
};

struct BankTransactionsQuery {
    std::optional<int64_t> bank_account_id;
    std::optional<std::string> date_from;
    std::optional<std::string> date_to;
    int64_t limit = 300;
    static auto fields() {
        using R = BankTransactionsQuery;
        return std::tuple{parsed("bank_account_id", &R::bank_account_id, json_id, nullptr),
                          field("date_from", &R::date_from, nullptr), field("date_to", &R::date_to, nullptr),
                          field("limit", &R::limit, 300)};
    }
};

struct ReconciliationStart {
    int64_t account_id = 0;
    std::string statement_date;
    double opening_balance = 0;
    double statement_closing_balance = 0;
    std::optional<int64_t> created_by;
    std::optional<std::string> notes;
    static auto fields() {
        using R = ReconciliationStart;
        return std::tuple{field("account_id", &R::account_id),
                          field("statement_date", &R::statement_date),
                          field("opening_balance", &R::opening_balance),
                          field("statement_closing_balance", &R::statement_closing_balance),
                          parsed("created_by", &R::created_by, json_id, nullptr).acting(),
                          field("notes", &R::notes, nullptr)};
    }
};

struct ReconciliationSessions {
    std::optional<int64_t> account_id;
    int64_t limit = 50;
    static auto fields() {
        return std::tuple{parsed("account_id", &ReconciliationSessions::account_id, json_id, nullptr),
                          field("limit", &ReconciliationSessions::limit, 50)};
    }
};

struct SessionId {
    int64_t session_id = 0;
    static auto fields() { return std::tuple{field("session_id", &SessionId::session_id)}; }
};

struct StatementLine {
    int64_t session_id = 0;
    std::string date;
    std::string description;
    double amount = 0;
    std::optional<int64_t> matched_journal_line_id;
    bool cleared = false;
    static auto fields() {
        using R = StatementLine;
        return std::tuple{field("session_id", &R::session_id),
                          field("date", &R::date),
                          field("description", &R::description),
                          field("amount", &R::amount),
                          accepted("line_type", "statement_only"),
                          parsed("matched_journal_line_id", &R::matched_journal_line_id, json_id, nullptr),
                          field("cleared", &R::cleared, false)};
    }
};

struct CandidateEntries : OptionalPeriod {
    int64_t account_id = 0;
    int64_t limit = 200;
    static auto fields() {
        using R = CandidateEntries;
        return std::tuple_cat(std::tuple{field("account_id", &R::account_id)}, bounds(),
                              std::tuple{field("limit", &R::limit, 200)});
    }
};

struct LineMatch {
    int64_t line_id = 0;
    int64_t journal_line_id = 0;
    static auto fields() {
        return std::tuple{field("line_id", &LineMatch::line_id), field("journal_line_id", &LineMatch::journal_line_id)};
    }
};

struct LineId {
    int64_t line_id = 0;
    static auto fields() { return std::tuple{field("line_id", &LineId::line_id)}; }
};

struct AutoMatch {
    int64_t session_id = 0;
    int max_date_gap_days = 3;
    static auto fields() {
        return std::tuple{field("session_id", &AutoMatch::session_id),
                          field("max_date_gap_days", &AutoMatch::max_date_gap_days, 3)};
    }
};

struct ReconciliationFinal {
    int64_t session_id = 0;
    std::optional<int64_t> user_id;
    std::optional<std::string> approval_token;
    static auto fields() {
        using R = ReconciliationFinal;
        return std::tuple{field("session_id", &R::session_id), parsed("user_id", &R::user_id, json_id, nullptr).acting(),
                          field("approval_token", &R::approval_token, nullptr)};
    }
};

void register_accounts(OperationRegistry& r) {
    r.add<BankAccountRequest>({"add_bank_account", Access::needs("banks_manage")},
                              [](Database& db, const BankAccountRequest& q) -> Json { return add_bank_account(db, q); });
    r.add<BankAccountUpdate>({"update_bank_account", Access::needs("banks_manage")},
                             [](Database& db, const BankAccountUpdate& q) -> Json {
                                 return update_bank_account(db, q.bank_account_id, q, q.current_balance);
                             });
    r.add<ActiveOnly>({"get_bank_accounts", Access::needs("accounting_view")},
                      [](Database& db, const ActiveOnly& q) -> Json { return get_bank_accounts(db, q.active_only); });
    r.add<BankMovementRequest>({"add_bank_transaction", Access::needs("banks_manage")},
                               [](Database& db, const BankMovementRequest& q) -> Json { return add_bank_transaction(db, q); });
    r.add<BankTransactionsQuery>({"get_bank_transactions", Access::needs("accounting_view")},
                                 [](Database& db, const BankTransactionsQuery& q) -> Json {
                                     return get_bank_transactions(db, q.bank_account_id, q.date_from, q.date_to, q.limit);
                                 });
}

void register_reconciliation(OperationRegistry& r) {
    const Access access = Access::needs("bank_reconciliation_manage");
    r.add<ReconciliationStart>({"start_bank_reconciliation", access}, [](Database& db, const ReconciliationStart& q) -> Json {
        return start_bank_reconciliation(db, q.account_id, q.statement_date, q.opening_balance,
                                         q.statement_closing_balance, q.created_by, q.notes);
    });
    r.add<ReconciliationSessions>({"get_bank_reconciliation_sessions", access},
                                  [](Database& db, const ReconciliationSessions& q) -> Json {
                                      return get_bank_reconciliation_sessions(db, q.account_id, q.limit);
                                  });
    r.add<SessionId>({"get_bank_reconciliation_lines", access},
                     [](Database& db, const SessionId& q) -> Json { return get_bank_reconciliation_lines(db, q.session_id); });
    r.add<StatementLine>({"add_bank_reconciliation_line", access}, [](Database& db, const StatementLine& q) -> Json {
        int64_t id = add_bank_reconciliation_line(db, q.session_id, q.date, q.description, q.amount);
        // A line may arrive already matched (an import that knows its journal line).
        if (q.matched_journal_line_id && q.cleared) match_bank_reconciliation_line(db, id, *q.matched_journal_line_id);
        return id;
    });
    r.add<CandidateEntries>({"get_bank_reconciliation_candidate_entries", access},
                            [](Database& db, const CandidateEntries& q) -> Json {
                                return get_bank_reconciliation_candidate_entries(db, q.account_id, q.start_date,
                                                                                 q.end_date, q.limit);
                            });
    r.add<LineMatch>({"match_bank_reconciliation_line", access}, [](Database& db, const LineMatch& q) -> Json {
        return match_bank_reconciliation_line(db, q.line_id, q.journal_line_id);
    });
    r.add<LineId>({"unmatch_bank_reconciliation_line", access},
                  [](Database& db, const LineId& q) -> Json { return unmatch_bank_reconciliation_line(db, q.line_id); });
    r.add<AutoMatch>({"auto_match_bank_reconciliation_lines", access}, [](Database& db, const AutoMatch& q) -> Json {
        return auto_match_bank_reconciliation_lines(db, q.session_id, q.max_date_gap_days);
    });
    r.add<SessionId>({"recalculate_bank_reconciliation_session", access}, [](Database& db, const SessionId& q) -> Json {
        return recalculate_bank_reconciliation_session(db, q.session_id);
    });
    r.add<ReconciliationFinal>({"finalize_bank_reconciliation", access}, [](Database& db, const ReconciliationFinal& q) -> Json {
        return finalize_bank_reconciliation(db, q.session_id, q.user_id, q.approval_token);
    });
}

}  // namespace

void register_banking_operations(OperationRegistry& registry) {
    register_accounts(registry);
    register_reconciliation(registry);
}

}  // namespace orvessa
