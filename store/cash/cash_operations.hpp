// Registration of the drawer, shift, expense, voucher and cash-book operations.
#pragma once

namespace orvessa {

class OperationRegistry;

void register_cash_operations(OperationRegistry& registry);

}  // namespace orvessa
