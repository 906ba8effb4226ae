// The table groups of the store, one file each under tables/.
#pragma once
#include <string>
#include <vector>

#include "store/schema/table_def.hpp"

namespace orvessa::schema {

const std::vector<TableDef>& catalog_tables();
const std::vector<TableDef>& stock_tables();
const std::vector<TableDef>& sales_tables();
const std::vector<TableDef>& purchasing_tables();
const std::vector<TableDef>& parties_tables();
const std::vector<TableDef>& pricing_tables();
const std::vector<TableDef>& orders_tables();
const std::vector<TableDef>& accounting_tables();
const std::vector<TableDef>& finance_tables();
const std::vector<TableDef>& workforce_tables();
const std::vector<TableDef>& production_tables();
const std::vector<TableDef>& system_tables();

// The ledger watch: account totals and the audit queue kept by these triggers on the journal and documents.
const std::vector<TriggerDef>& ledger_watch_triggers();

// The operational side of the control reconciliation kept as running sums in `control_totals`, in millionths so
// that adding and taking away rows stays exact however many documents pass. A row's share, where `row` is NEW,
// OLD or the table's name: a customer's balance; a product's stock at cost, a carton's stock being its pieces'.
std::string customer_balance_micros(const std::string& row);
std::string stock_worth_micros(const std::string& row);

// Every group in creation order.
std::vector<const std::vector<TableDef>*> all_table_groups();
const TableDef* find_table(const std::string& name);

}  // namespace orvessa::schema
