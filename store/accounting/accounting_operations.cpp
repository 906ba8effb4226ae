// The accounting operations as the store exposes them: JSON in and out, typed calls inside.
#include "store/accounting/accounting_operations.hpp"

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/accounts.hpp"
#include "store/accounting/audit_snapshot.hpp"
#include "store/accounting/control_reconciliation.hpp"
#include "store/accounting/fiscal_years.hpp"
#include "store/accounting/journal.hpp"
#include "store/accounting/journal_repairs.hpp"
#include "store/accounting/json_util.hpp"
#include "store/accounting/live_audit.hpp"
#include "store/accounting/manager_approvals.hpp"
#include "store/accounting/trial_balance.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

using namespace accounting;

namespace {

template <typename T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

AccountFields account_fields(const Args& a, bool with_opening) {
    AccountFields fields;
    fields.code = a.str("code");
    fields.name = a.str("name");
    fields.account_type = a.str("account_type");
    fields.parent_id = json_id(a["parent_id"]);
    if (with_opening) fields.opening_balance = a.num("opening_balance");
    fields.notes = a.opt_str("notes");
    return fields;
}

void register_chart(OperationRegistry& r) {
    r.add({"get_all_accounts", {}, Access::needs("accounting_view")}, [](Database& db, const Args&) -> Json { return get_all_accounts(db); });
    r.add({"get_account_by_id", {"account_id"}, Access::needs("accounting_view")}, [](Database& db, const Args& a) -> Json {
        return or_null(get_account_by_id(db, a.integer("account_id")));
    });
    r.add({"get_account_by_code", {"code"}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return or_null(get_account_by_code(db, a.str("code"))); });
    r.add({"get_account_id_by_code", {"code"}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return or_null(get_account_id_by_code(db, a.str("code"))); });
    r.add({"add_account",
          {"code", "name", "account_type", {"parent_id", nullptr}, {"opening_balance", 0}, {"notes", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return add_account(db, account_fields(a, true)); });
    r.add({"update_account", {"account_id", "code", "name", "account_type", {"parent_id", nullptr}, {"notes", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              update_account(db, a.integer("account_id"), account_fields(a, false));
              return true;
          });
    r.add({"add_or_update_account_by_code",
          {"code", "name", "account_type", {"parent_id", nullptr}, {"opening_balance", 0}, {"notes", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return add_or_update_account_by_code(db, account_fields(a, true)); });
    r.add({"get_mapping_account_id", {"operation_key"}, Access::needs("accounting_view")}, [](Database& db, const Args& a) -> Json {
        return or_null(get_mapping_account_id(db, a.str("operation_key")));
    });
    r.add({"get_account_mappings", {{"operation_keys", nullptr}}, Access::needs("accounting_view")}, [](Database& db, const Args& a) -> Json {
        std::optional<std::vector<std::string>> keys;
        if (a["operation_keys"].is_array()) {
            keys.emplace();
            for (const Json& key : a["operation_keys"]) keys->push_back(json_text(key));
        }
        return get_account_mappings(db, keys);
    });
    r.add({"set_mapping_account", {"operation_key", "account_id"}, Access::needs("accounting_view")}, [](Database& db, const Args& a) -> Json {
        return set_mapping_account(db, a.str("operation_key"), json_id(a["account_id"]));
    });
    r.add({"seed_default_accounts", {}, Access::needs("accounting_view")}, [](Database& db, const Args&) -> Json {
        seed_default_accounts(db);
        return nullptr;
    });
    r.add({"ensure_default_account_mappings", {}, Access::needs("accounting_view")}, [](Database& db, const Args&) -> Json {
        ensure_default_account_mappings(db);
        return nullptr;
    });
    r.add({"add_account_branch",
          {"account_id", "branch_name", {"branch_code", nullptr}, {"opening_balance", 0}, {"notes", nullptr},
           {"is_active", 1}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return add_account_branch(db, a.integer("account_id"), a.str("branch_name"), a.opt_str("branch_code"),
                                        a.num("opening_balance"), a.opt_str("notes"), a.flag("is_active"));
          });
    r.add({"get_account_branches", {{"account_id", nullptr}, {"active_only", true}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_account_branches(db, json_id(a["account_id"]), a.flag("active_only"));
          });
    r.add({"is_date_in_open_fiscal_year", {"date"}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json { return is_date_in_open_fiscal_year(db, a.str("date")); });
}

void register_journal(OperationRegistry& r) {
    r.add({"create_journal_entry",
          {"entry_date", "description", "lines", {"user_id", nullptr}, {"branch_id", nullptr},
           {"reference_type", nullptr}, {"reference_id", nullptr}, {"skip_fiscal_validation", false},
           {"commit", true}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              JournalEntryRequest request;
              request.entry_date = a.str("entry_date");
              request.description = a.str("description");
              request.lines = journal_lines_from_json(a["lines"]);
              request.user_id = json_id(a.acting_user("user_id"));
              request.branch_id = json_id(a["branch_id"]);
              request.reference_type = a.opt_str("reference_type");
              request.reference_id = a.opt_integer("reference_id");
              request.skip_fiscal_validation = a.flag("skip_fiscal_validation");
              // Called through the store with no transaction open, commit=false would leave the write lock
              // held by nobody's guard; such a call commits like any stand-alone writer.
              request.commit = a.flag("commit") || !db.get_connection().in_transaction();
              PostedEntry posted = create_journal_entry(db, request);
              return Json::array({posted.id, posted.number});
          });
    r.add({"generate_entry_number", {}, Access::needs("accounting_view")}, [](Database& db, const Args&) -> Json { return generate_entry_number(db); });
    r.add({"get_all_journal_entries", {{"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_all_journal_entries(db, a.opt_str("start_date"), a.opt_str("end_date"));
          });
    r.add({"get_journal_entry_lines", {"entry_id"}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return get_journal_entry_lines(db, a.integer("entry_id")); });
    r.add({"get_comprehensive_journal_report", {"start_date", "end_date"}, Access::needs("accounting_view")}, [](Database& db, const Args& a) -> Json {
        return get_comprehensive_journal_report(db, a.str("start_date"), a.str("end_date"));
    });
    r.add({"backfill_missing_journal_entries", {{"user_id", nullptr}}, Access::needs("manager_approve_risky_actions")}, [](Database& db, const Args& a) -> Json {
        return backfill_missing_journal_entries(db, json_id(a.acting_user("user_id")));
    });
    r.add({"backfill_missing_purchase_journal_entries", {{"user_id", nullptr}}, Access::needs("manager_approve_risky_actions")}, [](Database& db, const Args& a) -> Json {
        return backfill_missing_purchase_journal_entries(db, json_id(a.acting_user("user_id")));
    });
    r.add({"normalize_negative_journal_lines", {}, Access::needs("manager_approve_risky_actions")},
          [](Database& db, const Args&) -> Json { return normalize_negative_journal_lines(db); });
    r.add({"get_accounting_live_health", {}, Access::needs("accounting_view")},
          [](Database& db, const Args&) -> Json { return get_accounting_live_health(db); });
}

void register_reports(OperationRegistry& r) {
    r.add({"get_trial_balance", {{"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("accounting_view"), Memo{20, kReportingCaches}},
          [](Database& db, const Args& a) -> Json {
              return get_trial_balance(db, a.opt_str("start_date"), a.opt_str("end_date"));
          });
    r.add({"get_accounting_integrity_report", {}, Access::needs("accounting_view")},
          [](Database& db, const Args&) -> Json { return get_accounting_integrity_report(db); });
    r.add({"get_control_accounts_reconciliation", {}, Access::needs("accounting_view"), Memo{20, kProductCaches | kReportingCaches}},
          [](Database& db, const Args&) -> Json { return get_control_accounts_reconciliation(db); });
    r.add({"run_strict_accounting_audit_snapshot", {{"limit_accounts", 20}}, Access::needs("accounting_view")}, [](Database& db, const Args& a) -> Json {
        return run_strict_accounting_audit_snapshot(db, static_cast<int>(a.integer("limit_accounts")));
    });
}

void register_approvals(OperationRegistry& r) {
    r.add({"request_manager_approval",
          {"action_code", {"payload", nullptr}, {"requested_by", nullptr}, {"ttl_minutes", 30}}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json {
              return request_manager_approval(db, a.str("action_code"), a["payload"], json_id(a.acting_user("requested_by")),
                                              static_cast<int>(a.integer("ttl_minutes")));
          });
    r.add({"get_manager_approvals", {{"status", nullptr}, {"action_code", nullptr}, {"limit", 100}}, Access::needs("manager_approve_risky_actions")},
          [](Database& db, const Args& a) -> Json {
              return get_manager_approvals(db, a.opt_str("status"), a.opt_str("action_code"), a.integer("limit"));
          });
    r.add({"is_manager_approval_required", {"action_code"}, Access::logged_in()}, [](Database& db, const Args& a) -> Json {
        return is_manager_approval_required(db, a.str("action_code"));
    });
    r.add({"enforce_manager_approval", {"action_code", {"approval_token", nullptr}, {"consume", true}}, Access::local_owner()},
          [](Database& db, const Args& a) -> Json {
              return enforce_manager_approval(db, a.str("action_code"), a.opt_str("approval_token"),
                                              a.flag("consume"));
          });
    r.add({"approve_manager_request", {"approval_token", "approved_by", {"approve", true}, {"reason", nullptr}}, Access::needs("manager_approve_risky_actions")},
          [](Database& db, const Args& a) -> Json {
              return approve_manager_request(db, a.str("approval_token"), json_id(a.acting_user("approved_by")), a.flag("approve"),
                                             a.opt_str("reason"));
          });
    r.add({"validate_manager_approval", {"approval_token", {"action_code", nullptr}, {"consume", false}}, Access::logged_in()},
          [](Database& db, const Args& a) -> Json {
              // Anyone may look at a token; spending one belongs to the operation it was asked for.
              if (a.flag("consume")) require_access(db, a, Access::local_owner(), "consume");
              auto [valid, detail] =
                  validate_manager_approval(db, a.str("approval_token"), a.opt_str("action_code"), a.flag("consume"));
              return Json::array({valid, detail});
          });
}

}  // namespace

void register_accounting_operations(OperationRegistry& registry) {
    register_chart(registry);
    register_journal(registry);
    register_reports(registry);
    register_approvals(registry);
}

}  // namespace orvessa
