// Accounting tables: accounts, mappings, journal, cost centres, projects, fiscal years, fixed assets.
#include "store/schema/table_groups.hpp"

#include <memory>

namespace orvessa::schema {

const std::vector<TableDef>& accounting_tables() {
    static const std::vector<TableDef> tables = {
        {"accounts",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"code", "TEXT", kUnique | kNotNull},
             {"name", "TEXT", kNotNull},
             {"account_type", "TEXT", kNotNull},
             {"parent_id", "INTEGER", 0, nullptr, "accounts"},
             {"level", "INTEGER", 0, "1"},
             {"is_active", "INTEGER", 0, "1"},
             {"opening_balance", "REAL", 0, "0"},
             {"current_balance", "REAL", 0, "0"},
             {"notes", "TEXT", 0},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
         },
         {},
         {}},
        {"account_mapping",
         {
             {"operation_key", "TEXT", kPrimaryKey},
             {"account_id", "INTEGER", 0, nullptr, "accounts"},
             {"is_active", "INTEGER", 0, "1"},
         },
         {},
         {}},
        {"account_branches",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"account_id", "INTEGER", kNotNull, nullptr, "accounts"},
             {"branch_code", "TEXT", kNotNull},
             {"branch_name", "TEXT", kNotNull},
             {"opening_balance", "REAL", 0, "0"},
             {"current_balance", "REAL", 0, "0"},
             {"notes", "TEXT", 0},
             {"is_active", "INTEGER", 0, "1"},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
         },
         {"UNIQUE (account_id, branch_code)"},
         {
             {"idx_account_branches_account", "account_id, is_active", false},
         }},
        {"journal_entries",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"entry_number", "TEXT", kUnique | kNotNull},
             {"entry_date", "TEXT", kNotNull},
             {"description", "TEXT", 0},
             {"reference_type", "TEXT", 0},
             {"reference_id", "INTEGER", 0},
             {"user_id", "INTEGER", 0, nullptr, "users"},
             {"branch_id", "INTEGER", 0, nullptr, "branches"},
             {"status", "TEXT", 0, "'posted'"},
             {"total_debit", "REAL", 0, "0"},
             {"total_credit", "REAL", 0, "0"},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
         },
         {},
         {
             {"idx_journal_entries_date", "entry_date", false},
             {"idx_journal_entries_ref", "reference_type, reference_id", false},
         }},
        {"journal_entry_lines",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"entry_id", "INTEGER", kNotNull, nullptr, "journal_entries"},
             {"account_id", "INTEGER", kNotNull, nullptr, "accounts"},
             {"debit", "REAL", 0, "0"},
             {"credit", "REAL", 0, "0"},
             {"description", "TEXT", 0},
             {"account_branch_id", "INTEGER", kAddedLater},
             {"cost_center_id", "INTEGER", kAddedLater},
             {"project_id", "INTEGER", kAddedLater},
         },
         {},
         {
             {"idx_journal_lines_account_amounts", "account_id, entry_id, debit, credit", false},
             // Covers the amounts, so sums over a span of entry dates read no line rows.
             {"idx_journal_lines_entry_amounts", "entry_id, account_id, debit, credit", false},
             // Holds only the faulty lines, so counting them costs nothing on a healthy journal.
             {"idx_journal_lines_negative", "entry_id", false, "debit < 0 OR credit < 0"},
         }},
        // The ledger watch: per-account totals kept by triggers, and the documents the live audit must look at
        // again with the findings it keeps.
        {"journal_account_totals",
         {
             {"account_id", "INTEGER", kPrimaryKey},
             {"debit", "REAL", kNotNull, "0"},
             {"credit", "REAL", kNotNull, "0"},
         }},
        {"accounting_audit_queue",
         {
             {"kind", "TEXT", kNotNull},
             {"ref_id", "INTEGER", kNotNull},
         },
         {"PRIMARY KEY (kind, ref_id)"},
         {},
         true},
        {"accounting_audit_findings",
         {
             {"finding", "TEXT", kNotNull},
             {"ref_id", "INTEGER", kNotNull},
         },
         {"PRIMARY KEY (finding, ref_id)"},
         {},
         true},
        {"control_totals",
         {
             {"name", "TEXT", kPrimaryKey | kNotNull},
             {"micros", "INTEGER", kNotNull, "0"},
         },
         {},
         {},
         true},
        {"cost_centers",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"code", "TEXT", kUnique | kNotNull},
             {"name", "TEXT", kNotNull},
             {"parent_id", "INTEGER", 0, nullptr, "cost_centers"},
             {"is_active", "INTEGER", 0, "1"},
             {"notes", "TEXT", 0},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
         },
         {},
         {}},
        {"projects",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"code", "TEXT", kUnique | kNotNull},
             {"name", "TEXT", kNotNull},
             {"cost_center_id", "INTEGER", 0, nullptr, "cost_centers"},
             {"status", "TEXT", 0, "'active'"},
             {"start_date", "TEXT", 0},
             {"end_date", "TEXT", 0},
             {"budget", "REAL", 0, "0"},
             {"notes", "TEXT", 0},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
             {"customer_id", "INTEGER", kAddedLater},
             {"site_code", "TEXT", kAddedLater},
             {"address", "TEXT", kAddedLater},
             {"contact_name", "TEXT", kAddedLater},
             {"contact_phone", "TEXT", kAddedLater},
             {"city", "TEXT", kAddedLater},
             {"region", "TEXT", kAddedLater},
         },
         {},
         {
             {"idx_projects_cost_center_status", "cost_center_id, status", false},
         }},
        {"fiscal_years",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"name", "TEXT", kNotNull},
             {"start_date", "TEXT", kNotNull},
             {"end_date", "TEXT", kNotNull},
             {"status", "TEXT", 0, "'open'"},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
         },
         {},
         {}},
        {"period_close_runs",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"period_start", "TEXT", kNotNull},
             {"period_end", "TEXT", kNotNull},
             {"status", "TEXT", 0, "'draft'"},
             {"checklist_json", "TEXT", 0},
             {"snapshot_json", "TEXT", 0},
             {"closed_by", "INTEGER", 0},
             {"closed_at", "TEXT", 0},
             {"notes", "TEXT", 0},
         },
         {},
         {
             {"idx_period_close_period", "period_start, period_end", false},
         }},
        {"fixed_assets",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"asset_code", "TEXT", kUnique | kNotNull},
             {"asset_name", "TEXT", kNotNull},
             {"asset_account_id", "INTEGER", kNotNull, nullptr, "accounts"},
             {"depreciation_expense_account_id", "INTEGER", kNotNull, nullptr, "accounts"},
             {"accumulated_depreciation_account_id", "INTEGER", kNotNull, nullptr, "accounts"},
             {"purchase_date", "TEXT", kNotNull},
             {"purchase_cost", "REAL", kNotNull},
             {"salvage_value", "REAL", 0, "0"},
             {"useful_life_years", "REAL", 0, "5"},
             {"depreciation_method", "TEXT", 0, "'straight_line'"},
             {"depreciation_rate", "REAL", 0, "0"},
             {"accumulated_depreciation", "REAL", 0, "0"},
             {"current_book_value", "REAL", 0, "0"},
             {"status", "TEXT", 0, "'active'"},
             {"branch_id", "INTEGER", 0, nullptr, "branches"},
             {"notes", "TEXT", 0},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
         },
         {},
         {
             {"idx_fixed_assets_status", "status", false},
         }},
        {"fixed_asset_depreciation_runs",
         {
             {"id", "INTEGER", kPrimaryKey | kAutoIncrement},
             {"asset_id", "INTEGER", kNotNull, nullptr, "fixed_assets"},
             {"period_year", "INTEGER", kNotNull},
             {"period_month", "INTEGER", kNotNull},
             {"run_date", "TEXT", kNotNull},
             {"amount", "REAL", kNotNull},
             {"journal_entry_id", "INTEGER", 0, nullptr, "journal_entries"},
             {"created_by", "INTEGER", 0, nullptr, "users"},
             {"created_at", "TEXT", 0, "CURRENT_TIMESTAMP"},
         },
         {"UNIQUE (asset_id, period_year, period_month)"},
         {
             {"idx_fixed_asset_runs_period", "period_year, period_month", false},
         }},
    };
    return tables;
}

namespace {

// A trigger moving one control total by the row's share: added for NEW, taken away for OLD.
TriggerDef control_trigger(const char* name, const std::string& event, const char* table, const char* total,
                           std::string (*share)(const std::string&)) {
    std::string change = event == "INSERT"   ? share("NEW")
                         : event == "DELETE" ? "-(" + share("OLD") + ")"
                                             : share("NEW") + " - (" + share("OLD") + ")";
    // The body outlives every caller: the trigger list is built once and kept.
    static std::vector<std::unique_ptr<std::string>> bodies;
    bodies.push_back(std::make_unique<std::string>("AFTER " + event + " ON " + table +
                                                   " BEGIN UPDATE control_totals SET micros = micros + (" + change +
                                                   ") WHERE name = '" + total + "'; END"));
    return {name, bodies.back()->c_str()};
}

}  // namespace

// Each journal line moves its account's totals and queues its entry; each document queues itself, so the live
// audit re-checks only what changed since it last ran.
const std::vector<TriggerDef>& ledger_watch_triggers() {
    static const std::vector<TriggerDef> triggers = {
        {"trg_ledger_line_insert",
         "AFTER INSERT ON journal_entry_lines BEGIN "
         "INSERT OR IGNORE INTO journal_account_totals (account_id) VALUES (NEW.account_id); "
         "UPDATE journal_account_totals SET debit = debit + COALESCE(NEW.debit, 0), "
         "credit = credit + COALESCE(NEW.credit, 0) WHERE account_id = NEW.account_id; "
         "INSERT OR IGNORE INTO accounting_audit_queue VALUES ('entry', NEW.entry_id); END"},
        {"trg_ledger_line_update",
         "AFTER UPDATE OF account_id, entry_id, debit, credit ON journal_entry_lines BEGIN "
         "UPDATE journal_account_totals SET debit = debit - COALESCE(OLD.debit, 0), "
         "credit = credit - COALESCE(OLD.credit, 0) WHERE account_id = OLD.account_id; "
         "INSERT OR IGNORE INTO journal_account_totals (account_id) VALUES (NEW.account_id); "
         "UPDATE journal_account_totals SET debit = debit + COALESCE(NEW.debit, 0), "
         "credit = credit + COALESCE(NEW.credit, 0) WHERE account_id = NEW.account_id; "
         "INSERT OR IGNORE INTO accounting_audit_queue VALUES ('entry', OLD.entry_id); "
         "INSERT OR IGNORE INTO accounting_audit_queue VALUES ('entry', NEW.entry_id); END"},
        {"trg_ledger_line_delete",
         "AFTER DELETE ON journal_entry_lines BEGIN "
         "UPDATE journal_account_totals SET debit = debit - COALESCE(OLD.debit, 0), "
         "credit = credit - COALESCE(OLD.credit, 0) WHERE account_id = OLD.account_id; "
         "INSERT OR IGNORE INTO accounting_audit_queue VALUES ('entry', OLD.entry_id); END"},
        {"trg_ledger_entry_insert",
         "AFTER INSERT ON journal_entries WHEN NEW.reference_type IN ('invoice', 'return', 'purchase') BEGIN "
         "INSERT OR IGNORE INTO accounting_audit_queue VALUES (NEW.reference_type, NEW.reference_id); END"},
        {"trg_ledger_entry_update",
         "AFTER UPDATE OF reference_type, reference_id ON journal_entries BEGIN "
         "INSERT OR IGNORE INTO accounting_audit_queue SELECT OLD.reference_type, OLD.reference_id "
         "WHERE OLD.reference_type IN ('invoice', 'return', 'purchase'); "
         "INSERT OR IGNORE INTO accounting_audit_queue SELECT NEW.reference_type, NEW.reference_id "
         "WHERE NEW.reference_type IN ('invoice', 'return', 'purchase'); END"},
        {"trg_ledger_entry_delete",
         "AFTER DELETE ON journal_entries BEGIN "
         "INSERT OR IGNORE INTO accounting_audit_queue VALUES ('entry', OLD.id); "
         "INSERT OR IGNORE INTO accounting_audit_queue SELECT OLD.reference_type, OLD.reference_id "
         "WHERE OLD.reference_type IN ('invoice', 'return', 'purchase'); END"},
        {"trg_ledger_invoice_insert",
         "AFTER INSERT ON invoices BEGIN INSERT OR IGNORE INTO accounting_audit_queue VALUES ('invoice', NEW.id); END"},
        {"trg_ledger_invoice_update",
         "AFTER UPDATE OF is_posted, total, subtotal, discount_value, tax_amount, delivery_fee ON invoices BEGIN "
         "INSERT OR IGNORE INTO accounting_audit_queue VALUES ('invoice', NEW.id); END"},
        {"trg_ledger_invoice_delete",
         "AFTER DELETE ON invoices BEGIN INSERT OR IGNORE INTO accounting_audit_queue VALUES ('invoice', OLD.id); END"},
        {"trg_ledger_return_insert",
         "AFTER INSERT ON returns BEGIN INSERT OR IGNORE INTO accounting_audit_queue VALUES ('return', NEW.id); END"},
        {"trg_ledger_return_delete",
         "AFTER DELETE ON returns BEGIN INSERT OR IGNORE INTO accounting_audit_queue VALUES ('return', OLD.id); END"},
        {"trg_ledger_purchase_insert",
         "AFTER INSERT ON purchases BEGIN INSERT OR IGNORE INTO accounting_audit_queue VALUES ('purchase', NEW.id); END"},
        {"trg_ledger_purchase_update",
         "AFTER UPDATE OF status ON purchases BEGIN "
         "INSERT OR IGNORE INTO accounting_audit_queue VALUES ('purchase', NEW.id); END"},
        {"trg_ledger_purchase_delete",
         "AFTER DELETE ON purchases BEGIN INSERT OR IGNORE INTO accounting_audit_queue VALUES ('purchase', OLD.id); END"},
        control_trigger("trg_control_customer_insert", "INSERT", "customers", "receivables", customer_balance_micros),
        control_trigger("trg_control_customer_update", "UPDATE OF balance", "customers", "receivables",
                        customer_balance_micros),
        control_trigger("trg_control_customer_delete", "DELETE", "customers", "receivables", customer_balance_micros),
        control_trigger("trg_control_product_insert", "INSERT", "products", "inventory", stock_worth_micros),
        control_trigger("trg_control_product_update", "UPDATE OF stock_qty, cost_price, is_composite, linked_product_id",
                        "products", "inventory", stock_worth_micros),
        control_trigger("trg_control_product_delete", "DELETE", "products", "inventory", stock_worth_micros),
    };
    return triggers;
}

std::string customer_balance_micros(const std::string& row) {
    return "CAST(ROUND(COALESCE(" + row + ".balance, 0) * 1000000) AS INTEGER)";
}

std::string stock_worth_micros(const std::string& row) {
    return "CASE WHEN COALESCE(" + row + ".is_composite, 0) = 1 AND " + row +
           ".linked_product_id IS NOT NULL THEN 0 ELSE CAST(ROUND(COALESCE(" + row + ".stock_qty, 0) * COALESCE(" +
           row + ".cost_price, 0) * 1000000) AS INTEGER) END";
}

}  // namespace orvessa::schema
