// Registration of the sales invoice operations, and the argument readers other sale-making operations share.
#pragma once
#include <vector>

#include "store/core/json.hpp"
#include "store/core/operation_registry.hpp"
#include "store/sales/invoice_collection.hpp"
#include "store/sales/invoice_engine.hpp"

namespace orvessa {

class OperationRegistry;

void register_sales_operations(OperationRegistry& registry);

// The parameters of create_invoice followed by `tail`, and its arguments read as the engine's request.
std::vector<Param> sale_params(std::vector<Param> tail);
InvoiceRequest sale_request_from(const Args& a);
// Checks given as JSON objects ({check_number, bank_name, due_date, amount, ...}); non-objects are skipped.
std::vector<CollectionCheck> checks_from_json(const Json& checks);

}  // namespace orvessa
