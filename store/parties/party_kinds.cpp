// The two party kinds and the direction rule of their ledgers.
#include "store/parties/party_kinds.hpp"

#include <array>

namespace orvessa::commerce {
namespace {

constexpr std::array<std::string_view, 5> kCustomerRaising = {"sale", "due", "debit", "debt", "opening_balance"};
constexpr std::array<std::string_view, 4> kSupplierRaising = {"purchase", "due", "debit", "opening_balance"};

}  // namespace

const PartyKind& customer_kind() {
    static const PartyKind kind{"customer",    "customers",          "customer_transactions",
                                "customer_id", "العميل غير موجود", "('sale', 'due', 'debit', 'debt', 'opening_balance')"};
    return kind;
}

const PartyKind& supplier_kind() {
    static const PartyKind kind{"supplier",    "suppliers",          "supplier_transactions",
                                "supplier_id", "المورد غير موجود", "('purchase', 'due', 'debit', 'opening_balance')"};
    return kind;
}

bool raises_balance(const PartyKind& kind, std::string_view transaction_type) {
    auto contains = [&](const auto& types) {
        for (std::string_view type : types)
            if (type == transaction_type) return true;
        return false;
    };
    return &kind == &customer_kind() ? contains(kCustomerRaising) : contains(kSupplierRaising);
}

double effective_rate(double rate) { return rate > 0 ? rate : 1.0; }

std::string rate_sql(const char* alias) {
    std::string a(alias);
    // typeof keeps text such as '' out: SQLite ranks any text above every number.
    return "(CASE WHEN typeof(" + a + ".exchange_rate) IN ('integer', 'real') AND " + a + ".exchange_rate > 0 THEN " +
           a + ".exchange_rate ELSE 1.0 END)";
}

std::string signed_base_sql(const PartyKind& kind, const char* alias) {
    std::string a(alias);
    return "(CASE WHEN " + a + ".transaction_type IN " + kind.raising_types + " THEN 1 ELSE -1 END * ROUND(" + a +
           ".amount * " + rate_sql(alias) + ", 2))";
}

}  // namespace orvessa::commerce
