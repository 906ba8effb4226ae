// The accounting operations as the store exposes them: JSON in and out, typed calls inside.
#include "store/accounting/accounting_operations.hpp"

#include <algorithm>
#include <cctype>

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/accounts.hpp"
#include "store/controls/audit_snapshot.hpp"
#include "store/controls/control_reconciliation.hpp"
#include "store/fiscal/fiscal_years.hpp"
#include "store/accounting/journal.hpp"
#include "store/controls/journal_repairs.hpp"
#include "store/core/row_values.hpp"
#include "store/core/text.hpp"
#include "store/controls/live_audit.hpp"
#include "store/approvals/manager_approvals.hpp"
#include "store/accounting/trial_balance.hpp"
#include "store/core/common_requests.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/typed_request.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/existing_rows.hpp"

namespace orvessa {


namespace {

// Publishes the accounting functions as named operations. A request struct lists its JSON fields
// in a static fields(), the registry is given that struct as the type the handler receives, and
// the handler calls a typed function and turns the result back into JSON. Each registration also
// states the access it needs, and a few add a Memo. The four register functions split the
// operations by subject, and register_accounting_operations runs them all.
template <typename T>
Json or_null(const std::optional<T>& value) {
    // Both arms are made Json so that the conditional has a single type; an empty optional becomes
    // JSON null instead of an error.
    return value ? Json(*value) : Json(nullptr);
}

// The account's own fields, in the order the chart's operations list them.
template <class Request>
auto account_head() {
    // Returned as a tuple so that the requests below can splice it between their own fields with
    // tuple_cat. Because it is a template, the member pointers are taken through the request type
    // itself.
    return std::tuple{field("code", &Request::code), field("name", &Request::name),
                      field("account_type", &Request::account_type), parsed("parent_id", &Request::parent_id, json_id, nullptr)};
}

// Adds no data of its own, only the field list, so a handler can pass it straight to functions
// that take AccountFields. Its fields come out as code, name, account_type, parent_id,
// opening_balance, notes.
struct AccountWithOpening : AccountFields {
    static auto fields() {
        using R = AccountWithOpening;
        return std::tuple_cat(account_head<R>(), std::tuple{field("opening_balance", &R::opening_balance, 0),
                                                            field("notes", &R::notes, nullptr)});
    }
};

// The id of the account to change sits beside the inherited fields and is listed first. Unlike
// AccountWithOpening it lists no opening_balance, so an update request has no such field to fill.
struct AccountUpdate : AccountFields {
    int64_t account_id = 0;
    static auto fields() {
        using R = AccountUpdate;
        return std::tuple_cat(std::tuple{field("account_id", &R::account_id)}, account_head<R>(),
                              std::tuple{field("notes", &R::notes, nullptr)});
    }
};

struct AccountId {
    int64_t account_id = 0;
    static auto fields() { return std::tuple{field("account_id", &AccountId::account_id)}; }
};

struct AccountCode {
    std::string code;
    static auto fields() { return std::tuple{field("code", &AccountCode::code)}; }
};

struct OperationKey {
    std::string operation_key;
    static auto fields() { return std::tuple{field("operation_key", &OperationKey::operation_key)}; }
};

// Keeps "no filter" apart from "an empty filter". Null, or any other value that is not an array,
// gives an empty optional and get_account_mappings returns every mapping; [] gives an empty list
// and no rows; ["pos_cash"] gives at most that one key.
std::optional<std::vector<std::string>> key_list(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> keys;
    for (const Json& key : value) keys.push_back(json_text(key));
    return keys;
}

struct MappingsQuery {
    std::optional<std::vector<std::string>> operation_keys;
    static auto fields() { return std::tuple{parsed("operation_keys", &MappingsQuery::operation_keys, key_list, nullptr)}; }
};

// A mapping's key is a plain name ("pos_cash"): anything else (a list, an object) would be stored as its text.
std::string mapping_key(const Json& value) {
    // A value that is not a string becomes an empty key here and so fails the test below. Trimming
    // comes first, so " pos_cash " is accepted as "pos_cash".
    std::string key = value.is_string() ? trim_text(value.get<std::string>()) : std::string();
    // The length must be 1 to 64 bytes, and each byte a letter, digit or underscore: "pos_cash"
    // passes, "pos-cash" fails on the hyphen. The cast to unsigned char is required because
    // isalnum is undefined for negative char values other than EOF.
    const bool plain = !key.empty() && key.size() <= 64 &&
                       std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    if (!plain) throw UserError("invalid_mapping_key", "مفتاح الربط المحاسبي غير صالح", "The mapping key must be a plain name");
    return key;
}

struct MappingChange {
    std::string operation_key;
    std::optional<int64_t> account_id;
    static auto fields() {
        // The key goes through mapping_key, so a bad one is refused before the handler runs.
        // Unlike the optional ids in other requests, account_id is given no default here; when
        // json_id finds no id in it, the mapping is stored with a null account.
        return std::tuple{parsed("operation_key", &MappingChange::operation_key, mapping_key),
                          parsed("account_id", &MappingChange::account_id, json_id)};
    }
};

// The members carry the same defaults as the field list: opening balance 0, active, and no code or
// notes. When changing one of these defaults, change it in both places.
struct AccountBranchAdd {
    int64_t account_id = 0;
    std::string branch_name;
    std::optional<std::string> branch_code;
    double opening_balance = 0;
    std::optional<std::string> notes;
    bool is_active = true;
    static auto fields() {
        using R = AccountBranchAdd;
        return std::tuple{field("account_id", &R::account_id),           field("branch_name", &R::branch_name),
                          field("branch_code", &R::branch_code, nullptr),   field("opening_balance", &R::opening_balance, 0),
                          field("notes", &R::notes, nullptr),               field("is_active", &R::is_active, 1)};
    }
};

// account_id stays an optional all the way to get_account_branches, so the request can leave it
// out. Only active branches are asked for unless the caller sends active_only as false.
struct AccountBranchesQuery {
    std::optional<int64_t> account_id;
    bool active_only = true;
    static auto fields() {
        return std::tuple{parsed("account_id", &AccountBranchesQuery::account_id, json_id, nullptr),
                          field("active_only", &AccountBranchesQuery::active_only, true)};
    }
};

struct DateQuery {
    std::string date;
    static auto fields() { return std::tuple{field("date", &DateQuery::date)}; }
};

// Derives from JournalEntryRequest so that the handler can pass it directly to
// create_journal_entry. The lines are converted by journal_lines_from_json while the request is
// read, so the handler works with typed lines rather than raw JSON. The two accepted() entries
// name no member: whatever a caller sends for them is not stored in the request and cannot reach
// the posting.
struct EntryRequest : JournalEntryRequest {
    static auto fields() {
        using R = EntryRequest;
        return std::tuple{field("entry_date", &R::entry_date),
                          field("description", &R::description),
                          parsed("lines", &R::lines, journal_lines_from_json),
                          parsed("user_id", &R::user_id, json_id, nullptr).acting(),
                          parsed("branch_id", &R::branch_id, json_id, nullptr),
                          field("reference_type", &R::reference_type, nullptr),
                          field("reference_id", &R::reference_id, nullptr),
                          // Skipping the fiscal check is for the engine's own postings (year close, repairs), never a caller's.
                          accepted("skip_fiscal_validation", false),
                          accepted("commit", true)};
    }
};

struct EntryId {
    int64_t entry_id = 0;
    static auto fields() { return std::tuple{field("entry_id", &EntryId::entry_id)}; }
};

// Shared by the two backfill operations, which pass the user on to the functions they call. The id
// is marked acting(), as are requested_by and approved_by in the approval requests.
struct ActingUser {
    std::optional<int64_t> user_id;
    static auto fields() { return std::tuple{parsed("user_id", &ActingUser::user_id, json_id, nullptr).acting()}; }
};

// The limit of 20 stands both as the member's initial value and as the field's default, so the two
// must be kept equal.
struct SnapshotQuery {
    int limit_accounts = 20;
    static auto fields() { return std::tuple{field("limit_accounts", &SnapshotQuery::limit_accounts, 20)}; }
};

// payload is kept as raw JSON and handed on unparsed, since its shape may differ from one action
// to another. Without ttl_minutes a request is made with 30 minutes.
struct ApprovalRequest {
    std::string action_code;
    Json payload;
    std::optional<int64_t> requested_by;
    int ttl_minutes = 30;
    static auto fields() {
        using R = ApprovalRequest;
        return std::tuple{field("action_code", &R::action_code), field("payload", &R::payload, nullptr),
                          parsed("requested_by", &R::requested_by, json_id, nullptr).acting(),
                          field("ttl_minutes", &R::ttl_minutes, 30)};
    }
};

// Both filters stay empty optionals when left out, and limit falls back to 100.
struct ApprovalsQuery {
    std::optional<std::string> status;
    std::optional<std::string> action_code;
    int64_t limit = 100;
    static auto fields() {
        using R = ApprovalsQuery;
        return std::tuple{field("status", &R::status, nullptr), field("action_code", &R::action_code, nullptr),
                          field("limit", &R::limit, 100)};
    }
};

struct ActionCode {
    std::string action_code;
    static auto fields() { return std::tuple{field("action_code", &ActionCode::action_code)}; }
};

// consume defaults to true here but to false in ApprovalCheck: enforcing an approval normally
// spends it, while validating one only looks unless the caller asks for more.
struct ApprovalUse {
    std::string action_code;
    std::optional<std::string> approval_token;
    bool consume = true;
    static auto fields() {
        using R = ApprovalUse;
        return std::tuple{field("action_code", &R::action_code), field("approval_token", &R::approval_token, nullptr),
                          field("consume", &R::consume, true)};
    }
};

// approve defaults to true, so a refusal has to send false explicitly. approved_by has no default,
// unlike requested_by in ApprovalRequest, because a decision needs someone who made it.
struct ApprovalDecision {
    std::string approval_token;
    std::optional<int64_t> approved_by;
    bool approve = true;
    std::optional<std::string> reason;
    static auto fields() {
        using R = ApprovalDecision;
        return std::tuple{field("approval_token", &R::approval_token), parsed("approved_by", &R::approved_by, json_id).acting(),
                          field("approve", &R::approve, true), field("reason", &R::reason, nullptr)};
    }
};

// action_code is optional, so a token can be checked without naming the action it belongs to.
struct ApprovalCheck {
    std::string approval_token;
    std::optional<std::string> action_code;
    bool consume = false;
    static auto fields() {
        using R = ApprovalCheck;
        return std::tuple{field("approval_token", &R::approval_token), field("action_code", &R::action_code, nullptr),
                          field("consume", &R::consume, false)};
    }
};

// Registers the chart, mapping and account branch operations. The lambdas capture nothing; they
// get the database and the parsed request on each call, so they hold no state between calls.
void register_chart(OperationRegistry& r) {
    r.add<NoArguments>({"get_all_accounts", Access::needs("accounting_view")},
                       [](Database& db, const NoArguments&) -> Json { return get_all_accounts(db); });
    r.add<AccountId>({"get_account_by_id", Access::needs("accounting_view")},
                     [](Database& db, const AccountId& q) -> Json { return or_null(get_account_by_id(db, q.account_id)); });
    // This operation and the next take the same request but answer differently: the account itself
    // here, only its id there. Both answer null when the code is not found.
    r.add<AccountCode>({"get_account_by_code", Access::needs("accounting_view")},
                       [](Database& db, const AccountCode& q) -> Json { return or_null(get_account_by_code(db, q.code)); });
    r.add<AccountCode>({"get_account_id_by_code", Access::needs("accounting_view")},
                       [](Database& db, const AccountCode& q) -> Json { return or_null(get_account_id_by_code(db, q.code)); });
    r.add<AccountWithOpening>({"add_account", Access::needs("accounting_view")},
                              [](Database& db, const AccountWithOpening& account) -> Json { return add_account(db, account); });
    r.add<AccountUpdate>({"update_account", Access::needs("accounting_view")}, [](Database& db, const AccountUpdate& account) -> Json {
        // Checked before the update because the handler answers true without looking at a result
        // from update_account, so an unknown id has to be caught here.
        require_existing_row(db, "accounts", account.account_id);
        update_account(db, account.account_id, account);
        return true;
    });
    r.add<AccountWithOpening>({"add_or_update_account_by_code", Access::needs("accounting_view")},
                              [](Database& db, const AccountWithOpening& account) -> Json {
                                  // The same request type as add_account, so a caller can switch
                                  // between the two operations without changing the fields it
                                  // sends.
                                  return add_or_update_account_by_code(db, account);
                              });
    r.add<OperationKey>({"get_mapping_account_id", Access::needs("accounting_view")}, [](Database& db, const OperationKey& q) -> Json {
        // Null covers both a key without a row and a key whose account was cleared, since the
        // function below returns an empty optional for either.
        return or_null(get_mapping_account_id(db, q.operation_key));
    });
    r.add<MappingsQuery>({"get_account_mappings", Access::needs("accounting_view")},
                         [](Database& db, const MappingsQuery& q) -> Json { return get_account_mappings(db, q.operation_keys); });
    r.add<MappingChange>({"set_mapping_account", Access::needs("accounting_view")}, [](Database& db, const MappingChange& q) -> Json {
        return set_mapping_account(db, q.operation_key, q.account_id);
    });
    r.add<NoArguments>({"seed_default_accounts", Access::needs("accounting_view")}, [](Database& db, const NoArguments&) -> Json {
        // The seeding function returns nothing, so the operation answers null once it has
        // finished. Calling it on a store that already has accounts runs only the top-up.
        seed_default_accounts(db);
        return nullptr;
    });
    r.add<NoArguments>({"ensure_default_account_mappings", Access::needs("accounting_view")}, [](Database& db, const NoArguments&) -> Json {
        ensure_default_account_mappings(db);
        return nullptr;
    });
    r.add<AccountBranchAdd>({"add_account_branch", Access::needs("accounting_view")}, [](Database& db, const AccountBranchAdd& q) -> Json {
        return add_account_branch(db, q.account_id, q.branch_name, q.branch_code, q.opening_balance, q.notes, q.is_active);
    });
    r.add<AccountBranchesQuery>({"get_account_branches", Access::needs("accounting_view")},
                                [](Database& db, const AccountBranchesQuery& q) -> Json {
                                    return get_account_branches(db, q.account_id, q.active_only);
                                });
    // The one operation in this function that asks just for a login instead of accounting_view, so
    // users without that permission can also test a date.
    r.add<DateQuery>({"is_date_in_open_fiscal_year", Access::logged_in()},
                     [](Database& db, const DateQuery& q) -> Json { return is_date_in_open_fiscal_year(db, q.date); });
}

void register_journal(OperationRegistry& r) {
    r.add<EntryRequest>({"create_journal_entry", Access::needs("accounting_view")}, [](Database& db, const EntryRequest& request) -> Json {
        // The request is passed as its JournalEntryRequest base. The typed result is then
        // flattened into a two-element array, id first and number second, so callers must read it
        // by position: an entry with id 7 comes back as [7, number].
        PostedEntry posted = create_journal_entry(db, request);
        return Json::array({posted.id, posted.number});
    });
    r.add<NoArguments>({"generate_entry_number", Access::needs("accounting_view")},
                       [](Database& db, const NoArguments&) -> Json { return generate_entry_number(db); });
    // Takes OptionalPeriod, whereas the comprehensive report below takes RequiredPeriod; both pass
    // the start and end date on in that order.
    r.add<OptionalPeriod>({"get_all_journal_entries", Access::needs("accounting_view")},
                          [](Database& db, const OptionalPeriod& q) -> Json { return get_all_journal_entries(db, q.start_date, q.end_date); });
    r.add<EntryId>({"get_journal_entry_lines", Access::needs("accounting_view")},
                   [](Database& db, const EntryId& q) -> Json { return get_journal_entry_lines(db, q.entry_id); });
    r.add<RequiredPeriod>({"get_comprehensive_journal_report", Access::needs("accounting_view")},
                          [](Database& db, const RequiredPeriod& q) -> Json {
                              return get_comprehensive_journal_report(db, q.start_date, q.end_date);
                          });
    // The two backfills and the normalizing operation below ask for manager_approve_risky_actions,
    // while the other operations in this function need accounting_view. Keep that distinction when
    // adding another repair. The backfills also hand on the acting user; normalizing takes no
    // arguments.
    r.add<ActingUser>({"backfill_missing_journal_entries", Access::needs("manager_approve_risky_actions")},
                      [](Database& db, const ActingUser& q) -> Json { return backfill_missing_journal_entries(db, q.user_id); });
    r.add<ActingUser>({"backfill_missing_purchase_journal_entries", Access::needs("manager_approve_risky_actions")},
                      [](Database& db, const ActingUser& q) -> Json { return backfill_missing_purchase_journal_entries(db, q.user_id); });
    r.add<NoArguments>({"normalize_negative_journal_lines", Access::needs("manager_approve_risky_actions")},
                       [](Database& db, const NoArguments&) -> Json { return normalize_negative_journal_lines(db); });
    r.add<NoArguments>({"get_accounting_live_health", Access::needs("accounting_view")},
                       [](Database& db, const NoArguments&) -> Json { return get_accounting_live_health(db); });
}

void register_reports(OperationRegistry& r) {
    // The Memo ties the stored result to the reporting caches. A change that affects the trial
    // balance has to reach that cache group, or a stored result could be served after the figures
    // have moved.
    r.add<OptionalPeriod>({"get_trial_balance", Access::needs("accounting_view"), Memo{20, kReportingCaches}},
                          [](Database& db, const OptionalPeriod& q) -> Json { return get_trial_balance(db, q.start_date, q.end_date); });
    r.add<NoArguments>({"get_accounting_integrity_report", Access::needs("accounting_view")},
                       [](Database& db, const NoArguments&) -> Json { return get_accounting_integrity_report(db); });
    // Combines two cache groups with a bitwise or, so this result depends on the product caches as
    // well as the reporting ones. The integrity report and the audit snapshot are registered
    // without a Memo.
    r.add<NoArguments>({"get_control_accounts_reconciliation", Access::needs("accounting_view"), Memo{20, kProductCaches | kReportingCaches}},
                       [](Database& db, const NoArguments&) -> Json { return get_control_accounts_reconciliation(db); });
    r.add<SnapshotQuery>({"run_strict_accounting_audit_snapshot", Access::needs("accounting_view")},
                         [](Database& db, const SnapshotQuery& q) -> Json {
                             return run_strict_accounting_audit_snapshot(db, q.limit_accounts);
                         });
}

// True when the caller is the logged-in user who requested the approval behind the token.
bool requested_by_caller(Database& db, const Args& args, const std::string& token) {
    // The pointer is tested before is_user is called on it. With no actor, or one that is not a
    // user, the answer is false and the database is not read.
    const Actor* actor = args.actor();
    if (!actor || !actor->is_user()) return false;
    // The token is trimmed before the lookup, so surrounding blanks do not hide a match.
    auto row = db.get_connection().query_one("SELECT requested_by FROM manager_approvals WHERE approval_token = ?",
                                             Json::array({trim_text(token)}));
    // A token without a row gives false. Otherwise the stored requester must equal the caller's
    // own id: an approval requested by user 5 matches user 5 and nobody else.
    return row && json_id(column_value(*row, "requested_by")) == actor->user_id;
}

// Registers the steps of an approval: a logged-in user requests one, a holder of
// manager_approve_risky_actions lists and decides requests, and the token is then validated or
// enforced. The access levels differ from step to step, so check each one when moving or copying
// an entry.
void register_approvals(OperationRegistry& r) {
    r.add<ApprovalRequest>({"request_manager_approval", Access::logged_in()}, [](Database& db, const ApprovalRequest& q) -> Json {
        return request_manager_approval(db, q.action_code, q.payload, q.requested_by, q.ttl_minutes);
    });
    r.add<ApprovalsQuery>({"get_manager_approvals", Access::needs("manager_approve_risky_actions")},
                          [](Database& db, const ApprovalsQuery& q) -> Json {
                              return get_manager_approvals(db, q.status, q.action_code, q.limit);
                          });
    r.add<ActionCode>({"is_manager_approval_required", Access::logged_in()},
                      [](Database& db, const ActionCode& q) -> Json { return is_manager_approval_required(db, q.action_code); });
    // Limited to the local owner whether or not consume is set. Other callers go through
    // validate_manager_approval, which can also spend a token but has its own check for that.
    r.add<ApprovalUse>({"enforce_manager_approval", Access::local_owner()}, [](Database& db, const ApprovalUse& q) -> Json {
        return enforce_manager_approval(db, q.action_code, q.approval_token, q.consume);
    });
    r.add<ApprovalDecision>({"approve_manager_request", Access::needs("manager_approve_risky_actions")},
                            [](Database& db, const ApprovalDecision& q) -> Json {
                                return approve_manager_request(db, q.approval_token, q.approved_by, q.approve, q.reason);
                            });
    r.add<ApprovalCheck>({"validate_manager_approval", Access::logged_in()},
                         [](Database& db, const ApprovalCheck& q, const Args& a) -> Json {
                             // Anyone may look at a token; spending one belongs to the operation it was asked for,
                             // or to the user who asked for it (the assistant spends its user's approved request).
                             if (q.consume && !requested_by_caller(db, a, q.approval_token))
                                 require_access(db, a, Access::local_owner(), "consume");
                             // Must stay after the access check, because with consume set this
                             // call can spend the token. The pair it returns is unpacked and sent
                             // as [valid, detail], so callers read the verdict first and the
                             // detail second.
                             auto [valid, detail] = validate_manager_approval(db, q.approval_token, q.action_code, q.consume);
                             return Json::array({valid, detail});
                         });
}

}  // namespace

// The only function here visible outside the unnamed namespace, so a new group of operations has
// to be called from it to be registered. It only fills the registry; no database is touched until
// a handler is called.
void register_accounting_operations(OperationRegistry& registry) {
    register_chart(registry);
    register_journal(registry);
    register_reports(registry);
    register_approvals(registry);
}

}  // namespace orvessa
