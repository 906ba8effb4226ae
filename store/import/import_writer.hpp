// What both imports write, and how: categories, products, parties with their opening balances, party ledger
// lines and accounts. Every write goes through the store's own operations, so stock, ledgers and books agree,
// and finds before it adds, so a second import of the same file adds nothing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::external_import {

struct ImportCounts {
    int64_t categories_created = 0;
    int64_t products_created = 0;
    int64_t products_updated = 0;
    int64_t customers_created = 0;
    int64_t customers_updated = 0;
    int64_t suppliers_created = 0;
    int64_t suppliers_updated = 0;
    int64_t accounts_created = 0;
    int64_t accounts_updated = 0;
    int64_t customer_transactions_created = 0;
    int64_t supplier_transactions_created = 0;
    int64_t skipped = 0;
    std::vector<std::string> errors;

    Json to_json() const;  // the eleven counts shared by both sources, and the errors
};

struct ProductRecord {
    std::string name;
    std::string barcode;   // empty: none
    std::string category;  // empty: none
    std::string unit;      // empty: "قطعة"
    std::optional<double> cost_price;
    std::optional<double> sell_price;
    std::optional<double> quantity;
    std::optional<double> min_quantity;
};

struct PartyRecord {
    std::string name;
    std::string phone;
    std::string address;
    std::string currency;  // upper-cased; empty: not given
};

struct AccountRecord {
    std::string code;
    std::string name;
    std::string type;
    std::string notes;
    std::optional<double> balance;
};

enum class PartyKind { Customer, Supplier };

class ImportWriter {
public:
    ImportWriter(Database& db, std::optional<int64_t> user_id, ImportCounts& counts)
        : m_db(db), m_user(user_id), m_counts(counts) {}

    // Found by name (case-insensitive) or created; 0 for an empty name.
    int64_t category(const std::string& name);
    // An active product of the same name is updated with the values given; its changed quantity becomes a stock
    // adjustment. A new product's quantity is its opening stock, posted as such. A barcode another product holds
    // is dropped.
    void product(const ProductRecord& record);
    // Found by name or phone and updated with what is given, else created; none when both are empty.
    std::optional<int64_t> party(PartyKind kind, const PartyRecord& record);
    // Brings the party's balance to `balance` with an opening line in its ledger and the opening entry in the
    // books; nothing when it is already there.
    void opening_balance(PartyKind kind, int64_t party_id, double balance, const std::string& party_name);
    // One ledger line, keyed by `fingerprint` (the source row): a row already imported is not added again.
    bool transaction(PartyKind kind, int64_t party_id, const std::string& type, double amount,
                     const std::string& currency, double rate, const std::string& notes, int64_t fingerprint);
    // By code: updated (its parent kept), else added, a given balance posted as its opening entry.
    void account(const AccountRecord& record);

private:
    Database& m_db;
    std::optional<int64_t> m_user;
    ImportCounts& m_counts;
};

// Headers and aliases compared alike: trimmed, lower-cased, without the Arabic elongation mark and without
// blanks and - _ . / \ : ( ); "Cost Price", "cost_price" and "COST-PRICE" all give "costprice".
std::string normalise_header(const std::string& text);
// A stable key of a source row (its sheet, position and cells), positive, for the ledger's reference id.
int64_t row_fingerprint(const std::string& table, size_t row_index, const std::vector<std::string>& cells);
// An account type from the words the sources use; "asset" when unknown.
std::string account_type_of(const std::string& text);

}  // namespace orvessa::external_import
