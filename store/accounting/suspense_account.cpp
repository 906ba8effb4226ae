#include "store/accounting/suspense_account.hpp"

#include "store/accounting/accounts.hpp"

namespace orvessa {

std::optional<int64_t> suspense_account_id(Database& db) {
    for (const char* code : {"3199", "31", "3"})
        if (std::optional<int64_t> id = get_account_id_by_code(db, code)) return id;
    return std::nullopt;
}

}  // namespace orvessa
