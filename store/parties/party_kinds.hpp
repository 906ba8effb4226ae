// Customers and suppliers share one shape: a record with a base-currency balance and a ledger that moves it.
#pragma once
#include <string>
#include <string_view>

namespace orvessa::commerce {

struct PartyKind {
    const char* party_type;     // "customer" / "supplier"
    const char* table;          // customers / suppliers
    const char* ledger;         // customer_transactions / supplier_transactions
    const char* id_column;      // customer_id / supplier_id
    const char* not_found;      // the user-facing message for an unknown party
    const char* raising_types;  // SQL list of the types that raise the balance, e.g. ('sale', 'due')
};

const PartyKind& customer_kind();
const PartyKind& supplier_kind();

// Direction rule: the listed types raise the balance, every other type lowers it.
bool raises_balance(const PartyKind& kind, std::string_view transaction_type);

// A rate of 0, below 0 or empty counts as 1, so that an amount always moves the balance in its own direction.
double effective_rate(double rate);

// SQL for the same rules over a ledger row aliased `t`: the rate, the signed base amount round(amount x rate, 2).
std::string rate_sql(const char* alias);
std::string signed_base_sql(const PartyKind& kind, const char* alias);

}  // namespace orvessa::commerce
