// The stock ledger's operations, registered concern by concern (each lives beside its code).
#pragma once

namespace orvessa {
class OperationRegistry;
}

namespace orvessa::commerce {

void register_stock_movement_operations(OperationRegistry& registry);
void register_stock_document_operations(OperationRegistry& registry);
void register_reservation_operations(OperationRegistry& registry);
void register_batch_operations(OperationRegistry& registry);
void register_stock_ledger_read_operations(OperationRegistry& registry);
void register_stock_document_read_operations(OperationRegistry& registry);

}  // namespace orvessa::commerce
