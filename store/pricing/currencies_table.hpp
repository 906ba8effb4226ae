// The currency table: rates against the base currency and the one guarded change of the base itself.
#pragma once
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

Json get_all_currencies(Database& db);  // active, in table order
// False (the reason written to the console) when the store refuses the row, e.g. a code already present.
bool add_currency(Database& db, const std::string& code, const Json& name, const Json& symbol, double exchange_rate,
                  bool is_base = false);
void update_exchange_rate(Database& db, const std::string& code, double rate);
// Needs a manager approval for "base_currency_change" (consumed); every rate is re-expressed in the new base.
// False for an unknown code.
bool set_base_currency(Database& db, const std::string& code, const std::optional<std::string>& approval_token);

}  // namespace orvessa
