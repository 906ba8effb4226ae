// The import's writes, each through the store's own operations, each finding before it adds.
#include "store/import/import_writer.hpp"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "store/accounting/account_mappings.hpp"
#include "store/accounting/accounts.hpp"
#include "store/accounting/journal.hpp"
#include "store/catalog/catalog.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/row_values.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/parties/party_ledger.hpp"
#include "store/parties/party_records.hpp"
#include "store/stock/stock_documents.hpp"

namespace orvessa::external_import {

namespace {

// Writes imported records into the store: a record is looked up first, then updated or added, and
// a tally owned by the caller counts the outcome. Balances of parties and new accounts also reach
// the books, as two-line journal entries against the account with code 31. Parties come before
// their balances and ledger lines, because those methods take the party's id. Repeat imports are
// held back by marks left in the ledgers: a reference type for opening lines and a row fingerprint
// for single lines.
constexpr const char* kOpeningCapital = "31";
constexpr const char* kImportNote = "استيراد من برنامج آخر";

// Passing an earlier result as `hash` continues it, which is how row_fingerprint chains its cells.
// The results are stored as ledger references and in account codes, so other constants would make
// rows already imported look new.
uint64_t fnv1a(const std::string& text, uint64_t hash = 1469598103934665603ull) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

const char* table_of(PartyKind kind) { return kind == PartyKind::Customer ? "customers" : "suppliers"; }

// A party's balance moved by `delta` (base currency) is mirrored in the books against the opening capital, so
// the receivables and payables accounts keep agreeing with the parties' ledgers.
void post_party_opening(Database& db, PartyKind kind, int64_t party_id, double delta, const std::string& name,
                        std::optional<int64_t> user_id) {
    delta = round_money(delta);
    if (std::fabs(delta) <= kMoneyTolerance) return;
    auto party_account = get_mapping_account_id(db, kind == PartyKind::Customer ? "pos_credit" : "purchase_accounts_payable");
    auto capital = get_account_id_by_code(db, kOpeningCapital);
    if (!party_account || !capital) return;
    double amount = std::fabs(delta);
    // A customer who owes more is debited, a supplier who is owed more is credited. A delta of 50
    // for a supplier compares false with true, so the capital is debited 50 and the supplier
    // account credited 50; a delta of -50 swaps the two.
    bool party_debit = (kind == PartyKind::Customer) == (delta > 0);
    JournalEntryRequest entry;
    entry.entry_date = today();
    entry.description = std::string("رصيد افتتاحي مستورد - ") + name;
    entry.lines = {{party_debit ? party_account : capital, amount, 0, entry.description},
                   {party_debit ? capital : party_account, 0, amount, entry.description}};
    entry.user_id = user_id;
    entry.reference_type = kind == PartyKind::Customer ? "customer_opening_import" : "supplier_opening_import";
    entry.reference_id = party_id;
    create_journal_entry(db, entry);
}

std::string party_name(Connection& connection, PartyKind kind, int64_t id) {
    auto name = connection.scalar(std::string("SELECT name FROM ") + table_of(kind) + " WHERE id = ?", Json::array({id}));
    return name ? json_text(*name) : std::string();
}

}  // namespace

Json ImportCounts::to_json() const {
    return {{"categories_created", categories_created}, {"products_created", products_created},
            {"products_updated", products_updated},     {"customers_created", customers_created},
            {"customers_updated", customers_updated},   {"suppliers_created", suppliers_created},
            {"suppliers_updated", suppliers_updated},   {"accounts_created", accounts_created},
            {"accounts_updated", accounts_updated},     {"skipped", skipped},
            {"errors", errors}};
}

// Works on UTF-8 bytes. The separators dropped are ASCII, whose codes never occur inside a longer
// sequence, so Arabic letters come through whole.
std::string normalise_header(const std::string& text) {
    std::string lowered = ascii_lower(trim_text(text));
    std::string out;
    for (size_t i = 0; i < lowered.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(lowered[i]);
        // Both bytes must match, since many Arabic letters also start with 0xD9.
        if (c == 0xD9 && i + 1 < lowered.size() && static_cast<unsigned char>(lowered[i + 1]) == 0x80) {
            ++i;  // U+0640, the elongation mark
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-' || c == '_' || c == '.' || c == '/' ||
            c == '\\' || c == ':' || c == '(' || c == ')')
            continue;
        out += static_cast<char>(c);
    }
    return out;
}

// The table and the position take part, so two identical rows in different places get different
// keys and are both imported, while a row moved within its sheet gets a new key.
int64_t row_fingerprint(const std::string& table, size_t row_index, const std::vector<std::string>& cells) {
    uint64_t hash = fnv1a(table + '\x1f' + std::to_string(row_index));
    // The separator keeps cells apart: without it "ab", "c" and "a", "bc" would give the same key.
    for (const std::string& cell : cells) hash = fnv1a('\x1f' + cell, hash);
    // Keeping the low 62 bits means the signed value cannot be negative, and 0 is turned into 1 so
    // the key stays positive.
    auto key = static_cast<int64_t>(hash & 0x3FFFFFFFFFFFFFFFull);
    return key == 0 ? 1 : key;
}

std::string account_type_of(const std::string& text) {
    static const struct {
        const char* word;
        const char* type;
    } kWords[] = {{"asset", "asset"},         {"assets", "asset"},         {"اصل", "asset"},
                  {"اصول", "asset"},          {"الأصول", "asset"},         {"liability", "liability"},
                  {"liabilities", "liability"}, {"خصم", "liability"},      {"خصوم", "liability"},
                  {"equity", "equity"},       {"capital", "equity"},       {"حقوق", "equity"},
                  {"حقوقالملكية", "equity"},  {"revenue", "revenue"},      {"income", "revenue"},
                  {"ايراد", "revenue"},       {"إيراد", "revenue"},        {"مبيعات", "revenue"},
                  {"expense", "expense"},     {"expenses", "expense"},     {"cost", "expense"},
                  {"مصروف", "expense"},       {"تكلفة", "expense"}};
    // Words are compared whole and after normalising, so the entries of the list have to be
    // written in normalised form: "حقوق الملكية" arrives here as "حقوقالملكية".
    std::string word = normalise_header(text);
    for (const auto& each : kWords)
        if (word == each.word) return each.type;
    return "asset";
}

int64_t ImportWriter::category(const std::string& given) {
    std::string name = trim_text(given);
    if (name.empty()) return 0;
    Connection& connection = m_db.get_connection();
    if (auto id = connection.scalar("SELECT id FROM categories WHERE lower(name) = lower(?) ORDER BY id LIMIT 1",
                                    Json::array({name})))
        return id->get<int64_t>();
    connection.execute("INSERT INTO categories (name) VALUES (?)", Json::array({name}));
    ++m_counts.categories_created;
    // Read straight after the insert, because another insert on this connection would change it.
    return connection.last_insert_rowid();
}

void ImportWriter::product(const ProductRecord& record) {
    Connection& connection = m_db.get_connection();
    Json user = m_user ? Json(*m_user) : Json(nullptr);
    // Only active products match, and the name is compared exactly as given, so a name held only
    // by an inactive product leads to a new one.
    auto existing = connection.query_one(
        "SELECT id, COALESCE(stock_qty, 0) AS stock_qty FROM products WHERE is_active = 1 AND name = ? ORDER BY id LIMIT 1",
        Json::array({record.name}));
    Json fields = {{"name", record.name}};
    // Null for a new product; an existing one passes its id, so the check can tell its own barcode
    // from another product's.
    Json self = existing ? (*existing)["id"] : Json(nullptr);
    if (!record.barcode.empty() && is_barcode_available(m_db, record.barcode, self)) fields["barcode"] = record.barcode;
    // Creates the category when it is new. The 0 returned for an empty name leaves the field out
    // of the write.
    if (int64_t category_id = category(record.category)) fields["category_id"] = category_id;
    if (!record.unit.empty() || !existing) fields["unit"] = record.unit.empty() ? "قطعة" : record.unit;
    // These tests ask whether a value was given, not whether it is zero: a given 0 overwrites the
    // price, while a missing one leaves an existing product's price alone and starts a new product
    // at 0.
    if (record.cost_price || !existing) fields["cost_price"] = record.cost_price.value_or(0);
    if (record.sell_price || !existing) fields["sell_price"] = record.sell_price.value_or(0);
    if (record.min_quantity || !existing) fields["min_stock_qty"] = record.min_quantity.value_or(0);
    if (!existing) {
        // A new product's quantity is its opening stock: branch stock and the opening entry, saved with it.
        fields["stock_qty"] = record.quantity.value_or(0);
        add_product(m_db, ProductWrite{fields, user});
        ++m_counts.products_created;
        return;
    }
    int64_t id = (*existing)["id"].get<int64_t>();
    fields["is_active"] = 1;
    update_product(m_db, id, ProductWrite{fields, user});
    double current = number_of(*existing, "stock_qty");
    // The quantity is kept out of the update and goes through an adjustment instead. With 10 in
    // stock and 12 given, the item says expected 10, actual 12; a missing quantity or a difference
    // within 1e-9 makes no adjustment.
    if (record.quantity && std::fabs(*record.quantity - current) > 1e-9) {
        Json item = {{"product_id", id}, {"expected", current}, {"actual", *record.quantity}};
        // An adjustment names who made it; an import run by the store's owner is the first administrator's.
        Json adjuster = m_user ? user
                               : connection.scalar("SELECT id FROM users WHERE role = 'admin' ORDER BY id LIMIT 1",
                                                   Json::array())
                                     .value_or(Json(nullptr));
        commerce::create_stock_adjustment(m_db, 1, adjuster, "import", Json::array({item}), kImportNote);
    }
    ++m_counts.products_updated;
}

std::optional<int64_t> ImportWriter::party(PartyKind kind, const PartyRecord& record) {
    std::string name = trim_text(record.name);
    std::string phone = trim_text(record.phone);
    if (name.empty() && phone.empty()) return std::nullopt;
    Connection& connection = m_db.get_connection();
    std::string table = table_of(kind);
    // Each half has its own non-empty test: without it an empty phone would match every party that
    // has none. If name and phone point at two different parties, the lower id is taken.
    auto found = connection.scalar(
        "SELECT id FROM " + table +
            " WHERE (? <> '' AND lower(name) = lower(?)) OR (? <> '' AND COALESCE(phone, '') = ?) ORDER BY id LIMIT 1",
        Json::array({name, name, phone, phone}));
    std::string address = trim_text(record.address);
    std::string currency = ascii_upper(trim_text(record.currency));
    if (found) {
        int64_t id = found->get<int64_t>();
        // Only what the row gives is written: an empty cell never wipes what the shop already holds.
        Json fields = Json::object();
        if (!name.empty()) fields["name"] = name;
        if (!phone.empty()) fields["phone"] = phone;
        if (!address.empty()) fields["address"] = address;
        if (kind == PartyKind::Customer && !currency.empty()) fields["preferred_currency"] = currency;
        if (kind == PartyKind::Supplier) fields["is_active"] = 1;
        if (!fields.empty()) {
            if (kind == PartyKind::Customer) update_customer(m_db, id, fields);
            else update_supplier(m_db, id, fields);
        }
        ++(kind == PartyKind::Customer ? m_counts.customers_updated : m_counts.suppliers_updated);
        return id;
    }
    std::string label = kind == PartyKind::Customer ? "Imported Customer" : "Imported Supplier";
    // A phone of 12345 alone gives "Imported Customer 12345". A later import of that row finds the
    // party by phone and, its name being empty, leaves this name in place.
    if (name.empty()) name = label + " " + phone;
    std::optional<std::string> phone_value = phone.empty() ? std::nullopt : std::optional(phone);
    std::optional<std::string> address_value = address.empty() ? std::nullopt : std::optional(address);
    int64_t id = 0;
    if (kind == PartyKind::Customer) {
        NewCustomer customer;
        customer.name = name;
        customer.phone = phone_value;
        customer.address = address_value;
        customer.preferred_currency = currency.empty() ? "ILS" : currency;
        id = add_customer(m_db, customer);
        ++m_counts.customers_created;
    } else {
        id = add_supplier(m_db, name, phone_value, address_value);
        ++m_counts.suppliers_created;
    }
    return id;
}

void ImportWriter::opening_balance(PartyKind kind, int64_t party_id, double balance, const std::string& name) {
    // The balance a source gives is the party's opening balance: what earlier imports already brought in is
    // counted from their opening lines, so a second import adds nothing and later movements stay on top.
    Connection& connection = m_db.get_connection();
    bool customer = kind == PartyKind::Customer;
    // Opening lines count up and other types count down, mirroring what this method writes below:
    // "opening_balance" for a rise, "credit" for a fall.
    double current = json_number(
        connection
            .scalar(std::string("SELECT COALESCE(SUM(CASE WHEN transaction_type = 'opening_balance' THEN amount "
                                "ELSE -amount END), 0) FROM ") +
                        (customer ? "customer_transactions WHERE customer_id = ?" : "supplier_transactions WHERE supplier_id = ?") +
                        " AND reference_type = 'external_import_opening'",
                    Json::array({party_id}))
            .value_or(Json(0)));
    // Only the gap is written. A source balance of 500 with 300 brought in earlier gives an
    // opening line of 200; a later source balance of 450 gives -50, written as a credit of 50, and
    // the sum is then 450.
    double delta = round_money(round_money(balance) - current);
    if (std::fabs(delta) <= kMoneyTolerance) return;
    PartyTransaction line;
    line.party_id = party_id;
    line.transaction_type = delta > 0 ? "opening_balance" : "credit";
    line.amount = std::fabs(delta);
    line.reference_type = "external_import_opening";
    line.notes = "رصيد افتتاحي مستورد";
    line.user_id = m_user ? Json(*m_user) : Json(nullptr);
    line.currency_code = ascii_upper(m_db.get_setting("currency_code", "ILS").value_or("ILS"));
    if (kind == PartyKind::Customer) add_customer_transaction(m_db, line);
    else add_supplier_transaction(m_db, line);
    post_party_opening(m_db, kind, party_id, delta, name, m_user);
}

bool ImportWriter::transaction(PartyKind kind, int64_t party_id, const std::string& type, double amount,
                               const std::string& currency, double rate, const std::string& notes,
                               int64_t fingerprint) {
    Connection& connection = m_db.get_connection();
    std::string ledger = kind == PartyKind::Customer ? "customer_transactions" : "supplier_transactions";
    std::string party_column = kind == PartyKind::Customer ? "customer_id" : "supplier_id";
    // The key is looked up per party, so a row counts as imported only for the party it was booked
    // on. The check comes before any write, and false leaves ledger, books and counts untouched.
    if (connection.scalar("SELECT 1 FROM " + ledger + " WHERE " + party_column +
                              " = ? AND reference_type = 'external_import' AND reference_id = ?",
                          Json::array({party_id, fingerprint})))
        return false;
    // The balance is read before and after the ledger write, and the difference goes to the books,
    // so the effect of type, currency and rate is not worked out a second time here. A customer
    // going from 120 to 90 gives -30: capital debited 30, customer account credited 30.
    double before = json_number(connection.scalar(std::string("SELECT COALESCE(balance, 0) FROM ") + table_of(kind) +
                                                      " WHERE id = ?",
                                                  Json::array({party_id}))
                                    .value_or(Json(0)));
    PartyTransaction line;
    line.party_id = party_id;
    line.transaction_type = type;
    line.amount = amount;
    line.reference_type = "external_import";
    line.reference_id = fingerprint;
    line.notes = notes.empty() ? Json(nullptr) : Json(notes);
    line.user_id = m_user ? Json(*m_user) : Json(nullptr);
    line.currency_code = currency;
    line.exchange_rate = rate;
    if (kind == PartyKind::Customer) {
        add_customer_transaction(m_db, line);
        ++m_counts.customer_transactions_created;
    } else {
        add_supplier_transaction(m_db, line);
        ++m_counts.supplier_transactions_created;
    }
    double after = json_number(connection.scalar(std::string("SELECT COALESCE(balance, 0) FROM ") + table_of(kind) +
                                                     " WHERE id = ?",
                                                 Json::array({party_id}))
                                   .value_or(Json(0)));
    post_party_opening(m_db, kind, party_id, after - before, party_name(connection, kind, party_id), m_user);
    return true;
}

void ImportWriter::account(const AccountRecord& record) {
    std::string code = trim_text(record.code);
    if (code.empty()) {
        char digits[24];
        // Derived from the name alone, so an account without a code gets the same one on the next
        // import and is found instead of added. Zeros pad it to six digits: a remainder of 4321
        // gives EXT-004321.
        std::snprintf(digits, sizeof digits, "%06llu", static_cast<unsigned long long>(fnv1a(record.name) % 1000000));
        code = std::string("EXT-") + digits;
    }
    std::string type = account_type_of(record.type);
    std::optional<std::string> notes = record.notes.empty() ? std::nullopt : std::optional(record.notes);
    if (auto existing = get_account_by_code(m_db, code)) {
        // The parent and the opening balance come from the stored account. A balance in the record
        // is not applied on this path, so a repeat import posts no second opening entry.
        AccountFields fields{code, record.name, type, json_id(column_value(*existing, "parent_id")),
                             number_of(*existing, "opening_balance"), notes};
        update_account(m_db, (*existing)["id"].get<int64_t>(), fields);
        ++m_counts.accounts_updated;
        return;
    }
    // Added with an opening balance of 0, because a given balance is posted as a journal entry
    // below.
    int64_t id = add_account(m_db, AccountFields{code, record.name, type, std::nullopt, 0, notes});
    ++m_counts.accounts_created;
    // A balance brought along is the new account's opening entry against the opening capital.
    auto capital = get_account_id_by_code(m_db, kOpeningCapital);
    double amount = round_money(record.balance.value_or(0));
    // When the new account is the capital itself, both lines would hit the same account, so no
    // entry is made.
    if (!capital || *capital == id || std::fabs(amount) <= kMoneyTolerance) return;
    // Assets and expenses grow on the debit side, the other types on the credit side. A liability
    // with 1000 compares false with true, so the capital is debited 1000 and the account credited;
    // an asset with -200 is credited 200.
    bool debit_side = (type == "asset" || type == "expense") == (amount > 0);
    JournalEntryRequest entry;
    entry.entry_date = today();
    entry.description = "رصيد افتتاحي مستورد - " + record.name;
    entry.lines = {{debit_side ? std::optional(id) : capital, std::fabs(amount), 0, entry.description},
                   {debit_side ? capital : std::optional(id), 0, std::fabs(amount), entry.description}};
    entry.user_id = m_user;
    entry.reference_type = "account_opening_import";
    entry.reference_id = id;
    create_journal_entry(m_db, entry);
}

}  // namespace orvessa::external_import
