// An administrator's password typed to confirm a destructive action (the invoice reset).
#pragma once
#include <string>

namespace orvessa {

class Database;
class OperationRegistry;

// Whether `password` is the password of an active administrator.
bool is_admin_password(Database& db, const std::string& password);

// confirm_admin_password, for the holders of invoice_reset.
void register_admin_confirmation_operations(OperationRegistry& registry);

}  // namespace orvessa
