// The spreadsheet import: header aliases (with three known vendors' extra names), the classification of each
// sheet, and each dataset's rows. The whole file is one transaction; a row that fails is undone alone and
// reported with its sheet and row, and the rest goes on.
#include "store/import/tabular_import.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "store/controls/live_audit.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/import/import_numbers.hpp"
#include "store/import/import_writer.hpp"
#include "store/parties/party_repairs.hpp"

namespace orvessa::external_import {

namespace {

using Aliases = std::map<std::string, std::vector<std::string>>;

// Maps each field name used by the importer to the header words accepted for it. One word may
// serve several fields: "name" stands under customer, supplier, product and account names, and
// "code" under barcode and account code. The dataset chosen for the sheet then decides which of
// those fields is read.
Aliases base_aliases() {
    return {
        {"customer_name", {"customer", "customername", "client", "clientname", "name", "customerlabel", "اسم", "اسمالعميل", "العميل", "اسمزبون", "زبون"}},
        {"supplier_name", {"supplier", "suppliername", "vendor", "vendorname", "name", "اسم", "اسمالمورد", "المورد"}},
        {"name", {"name", "title", "itemname", "productname", "اسمالصنف", "الصنف", "اسم"}},
        {"phone", {"phone", "mobile", "phonenumber", "tel", "جوال", "هاتف", "رقمالهاتف", "موبايل"}},
        {"address", {"address", "addr", "location", "العنوان", "عنوان"}},
        {"barcode", {"barcode", "barcodeid", "bar", "code", "sku", "باركود", "رمز", "كود"}},
        {"category", {"category", "categoryname", "group", "groupname", "classification", "التصنيف", "الفئة", "المجموعة"}},
        {"unit", {"unit", "unitname", "uom", "الوحدة"}},
        {"cost_price", {"costprice", "cost", "purchaseprice", "buyprice", "سعرالشراء", "تكلفة", "الكلفة"}},
        {"sell_price", {"sellprice", "saleprice", "price", "retailprice", "سعرالبيع", "سعر"}},
        {"qty", {"stock", "stockqty", "quantity", "qty", "balanceqty", "الكمية", "رصيد", "مخزون"}},
        {"min_qty", {"minstock", "minstockqty", "minimumqty", "minqty", "الحدالادنى", "اقلحد"}},
        {"account_code", {"accountcode", "code", "acccode", "رقمالحساب", "كودالحساب"}},
        {"account_name", {"accountname", "name", "accname", "اسمالحساب", "الحساب"}},
        {"account_type", {"accounttype", "type", "acctype", "نوعالحساب"}},
        {"notes", {"notes", "note", "description", "details", "ملاحظات", "وصف"}},
        {"balance", {"balance", "openingbalance", "currentbalance", "debt", "amountdue", "الرصيد", "مديونية", "دين", "ذمة"}},
        {"amount", {"amount", "value", "total", "المبلغ", "قيمة"}},
        {"debit", {"debit", "mdin", "مدين"}},
        {"credit", {"credit", "dain", "دائن"}},
        {"tx_type", {"type", "transactiontype", "movementtype", "نوع", "نوعالحركة", "نوعالمعاملة"}},
        {"currency_code", {"currency", "currencycode", "cur", "العملة", "رمزالعملة"}},
        {"exchange_rate", {"exchangerate", "rate", "fx", "سعرالصرف"}},
        {"reference", {"reference", "ref", "document", "invoice", "مرجع", "رقمالمرجع", "رقمفاتورة"}},
    };
}

// A set of extra aliases, applied when one of the markers occurs in the file name or a sheet name.
struct Profile {
    const char* name;
    std::vector<const char*> markers;
    Aliases extra;
};

// Built once and returned by reference, so the name pointer taken from a profile stays valid after
// the search. Order matters: the first profile with a matching marker is used alone.
const std::vector<Profile>& vendor_profiles() {
    static const std::vector<Profile> profiles = {
        {"alarabi",
         {"alarabi", "العربي", "elaraby"},
         {{"customer_name", {"اسم_العميل", "العميل_الاسم", "عميل"}},
          {"supplier_name", {"اسم_المورد", "المورد_الاسم"}},
          {"tx_type", {"نوع_الحركة", "نوع_القيد"}},
          {"reference", {"رقم_المستند", "المستند"}},
          {"balance", {"رصيد_نهائي", "رصيد_افتتاحي"}}}},
        {"bisan",
         {"bisan", "بيسان"},
         {{"customer_name", {"custname", "customer_title", "customer_ar"}},
          {"supplier_name", {"suppname", "vendor_title"}},
          {"tx_type", {"transtype", "trx_type"}},
          {"reference", {"docno", "voucher", "voucherno"}},
          {"balance", {"openbal", "curbalance"}}}},
        {"quds",
         {"quds", "alquds", "القدس"},
         {{"customer_name", {"cust_name", "client_name", "name_ar"}},
          {"supplier_name", {"supplier_ar", "vendor_ar"}},
          {"tx_type", {"movement_type", "entry_type"}},
          {"reference", {"doc_ref", "inv_no", "invoice_no"}},
          {"balance", {"balance_local", "debit_balance"}},
          {"currency_code", {"currency_local", "currency_iso"}},
          {"exchange_rate", {"rate_to_ils", "local_rate"}}}},
    };
    return profiles;
}

// Substring search, so a word also matches inside a longer one: "items" is found in "stockitems".
bool contains_any(const std::string& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return text.find(word) != std::string::npos; });
}

enum class Dataset { CustomerTransactions, SupplierTransactions, Products, Customers, Suppliers, Accounts, Categories, Unknown };

// One sheet's header positions per field, after normalisation.
class Columns {
public:
    // Headers and aliases go through the same normaliser before they are compared. A field may
    // collect several columns, kept in sheet order rather than alias order: with headers "name",
    // "mobile", "phone", the phone field holds positions 1 and 2.
    Columns(const Aliases& aliases, const std::vector<std::string>& headers) {
        for (const std::string& header : headers) m_headers.push_back(normalise_header(header));
        for (const auto& [field, names] : aliases) {
            std::set<std::string> wanted;
            for (const std::string& name : names) wanted.insert(normalise_header(name));
            // A field gets an entry only when a header matches it, which is what lets has() test
            // for the key alone.
            for (size_t i = 0; i < m_headers.size(); ++i)
                if (wanted.count(m_headers[i])) m_positions[field].push_back(i);
        }
    }
    bool has(const std::string& field) const { return m_positions.count(field) > 0; }
    // The words are compared as written with normalised headers, so they must be given here
    // already in normalised form. Unlike contains_any, the whole header has to be equal.
    bool has_header(std::initializer_list<const char*> words) const {
        return std::any_of(words.begin(), words.end(), [&](const char* word) {
            return std::find(m_headers.begin(), m_headers.end(), word) != m_headers.end();
        });
    }
    size_t header_count() const { return m_headers.size(); }
    // The first non-empty value among the field's columns, trimmed.
    std::string text(const std::vector<std::string>& row, const std::string& field) const {
        auto found = m_positions.find(field);
        if (found == m_positions.end()) return {};
        // A row may be shorter than the header row, so the position is checked first. A blank cell
        // passes on to the next column of the field: with "mobile" blank and "phone" filled, the
        // phone number is used.
        for (size_t position : found->second)
            if (position < row.size()) {
                std::string value = trim_text(row[position]);
                if (!value.empty()) return value;
            }
        return {};
    }

private:
    std::vector<std::string> m_headers;
    std::map<std::string, std::vector<size_t>> m_positions;
};

// Decides in two stages, and the first match wins. The sheet's normalised name comes first,
// whatever its headers say: a sheet named "items" is a product sheet even if it has a customer
// column. Only a name that matches nothing leads to the header tests, so moving a line can change
// how existing files are read.
Dataset classify(const std::string& sheet, const Columns& columns) {
    if (contains_any(sheet, {"customertransactions", "customerdebts", "receivables", "ذمم", "ديون"})) return Dataset::CustomerTransactions;
    if (contains_any(sheet, {"suppliertransactions", "payables", "vendortransactions", "دائنة", "مورد"})) return Dataset::SupplierTransactions;
    if (contains_any(sheet, {"products", "items", "inventory", "اصناف", "منتجات"})) return Dataset::Products;
    if (contains_any(sheet, {"customers", "clients", "عملاء", "زبائن"})) return Dataset::Customers;
    if (contains_any(sheet, {"suppliers", "vendors", "موردين", "موردون"})) return Dataset::Suppliers;
    if (contains_any(sheet, {"accounts", "chartofaccounts", "حسابات"})) return Dataset::Accounts;
    if (contains_any(sheet, {"categories", "groups", "التصنيفات", "الفئات"})) return Dataset::Categories;
    if (columns.has("account_code") || columns.has("account_type") || columns.has_header({"accounts", "chartofaccounts", "حسابات"}))
        return Dataset::Accounts;
    if (columns.has("barcode") || columns.has("sell_price") || columns.has("qty") ||
        columns.has_header({"products", "اصناف", "items", "منتجات"}))
        return Dataset::Products;
    // Movement columns tell a list of transactions from a list of parties. Headers "customer" and
    // "amount" give customer transactions, while "customer" and "balance" give customers, since a
    // balance is not counted as a movement.
    bool movement = columns.has("amount") || columns.has("debit") || columns.has("credit") || columns.has("tx_type");
    bool customer = columns.has("customer_name") || columns.has_header({"عملاء", "customers", "زبائن"});
    bool supplier = columns.has("supplier_name") || columns.has_header({"موردون", "موردين", "suppliers"});
    if (movement && customer) return Dataset::CustomerTransactions;
    if (movement && supplier) return Dataset::SupplierTransactions;
    if (customer) return Dataset::Customers;
    if (supplier) return Dataset::Suppliers;
    // By headers alone, a category column is taken as a category list only in a narrow sheet:
    // "category" and "notes" qualify, but a sheet with five columns falls through to Unknown.
    if (columns.has("category") && columns.header_count() <= 4) return Dataset::Categories;
    return Dataset::Unknown;
}

// Turns the sheet's own wording into one of the store's type names, and falls back on the sign of
// the net amount when no word matches. The words outrank the sign: a row marked "payment" stays a
// payment even when its net is positive.
std::string transaction_type(const std::string& given, double net, bool customer) {
    std::string text = ascii_lower(trim_text(given));
    // The words are looked for in both the lower-cased text and its header-normalised form, so a
    // match in either is enough.
    std::string squeezed = normalise_header(given);
    auto has = [&](std::initializer_list<const char*> words) {
        return contains_any(text, words) || contains_any(squeezed, words);
    };
    if (customer ? has({"payment", "collection", "settlement", "قبض", "تحصيل", "دفع"}) : has({"payment", "settlement", "دفع", "سداد"}))
        return "payment";
    // Tested before the sale and purchase words, so "sales return" becomes a return and not a
    // debt.
    if (has({"return", "refund", "مرتجع", "استرجاع"})) return "return";
    if (has({"credit", "دائن"})) return "credit";
    if (has({"opening", "رصيدافتتاحي", "افتتاح"})) return "opening_balance";
    if (has({"sale", "invoice", "due", "debt", "purchase", "مدين", "دين", "ذمة"})) return customer ? "debt" : "purchase";
    // No word matched, so the sign decides. For a customer, a net of 150 is a debt and a net of
    // -150 a payment; zero counts as positive here, though import_row drops such rows before
    // calling.
    if (net >= 0) return customer ? "debt" : "purchase";
    return "payment";
}

// Reads the sheet's rows of one dataset; each row is its own savepoint.
class SheetImport {
public:
    // The counts object must be the one given to the writer, as both add to the same totals. It is
    // held by reference, like the database and the writer, so all three must outlive this object.
    SheetImport(Database& db, ImportWriter& writer, ImportCounts& counts, const std::string& currency)
        : m_db(db), m_writer(writer), m_counts(counts), m_currency(currency) {}

    void run(const ImportTable& table, const Columns& columns, Dataset dataset) {
        // Starts at 1 because row 0 holds the headers.
        for (size_t index = 1; index < table.rows.size(); ++index) {
            const std::vector<std::string>& row = table.rows[index];
            Savepoint savepoint(m_db.get_connection(), "import_row");
            try {
                // A false result is a skip, not a failure: the savepoint is still released, so
                // anything the writer did before the false is kept.
                if (!import_row(table, index, row, columns, dataset)) ++m_counts.skipped;
                savepoint.release();
            } catch (const std::exception& error) {
                // The index counts from 0 with the headers included, so index 1 is reported as row
                // 2, the number a spreadsheet shows. A failed row is counted as skipped as well as
                // listed.
                m_counts.errors.push_back(table.name + ": row " + std::to_string(index + 1) + ": " + error.what());
                ++m_counts.skipped;
            }
        }
    }

private:
    // A number cell: nothing when empty; a cell that cannot be read refuses the row.
    static std::optional<double> number(const Columns& columns, const std::vector<std::string>& row, const char* field) {
        // The text comes from the first non-blank column of the field; if that one is unreadable
        // the row is refused, with no try at a later column.
        std::string text = columns.text(row, field);
        CellNumber cell = read_cell_number(text);
        if (cell.unreadable()) throw UserError("unreadable_number", "قيمة رقمية غير مقروءة '" + text + "' في العمود " + field);
        if (cell.empty()) return std::nullopt;
        return cell.value;
    }

    bool import_row(const ImportTable& table, size_t index, const std::vector<std::string>& row, const Columns& columns,
                    Dataset dataset) {
        switch (dataset) {
            case Dataset::Categories: {
                std::string name = columns.text(row, "category");
                // The general name field also accepts headers such as "title" when no category
                // column has a value.
                if (name.empty()) name = columns.text(row, "name");
                return m_writer.category(name) != 0;
            }
            case Dataset::Products: {
                ProductRecord product;
                product.name = columns.text(row, "name");
                // Checked before the numbers, so a row with no name is skipped quietly even when
                // its price cell is unreadable.
                if (product.name.empty()) return false;
                product.barcode = columns.text(row, "barcode");
                product.category = columns.text(row, "category");
                product.unit = columns.text(row, "unit");
                product.cost_price = number(columns, row, "cost_price");
                product.sell_price = number(columns, row, "sell_price");
                product.quantity = number(columns, row, "qty");
                product.min_quantity = number(columns, row, "min_qty");
                m_writer.product(product);
                return true;
            }
            case Dataset::Customers:
            case Dataset::Suppliers: {
                bool customer = dataset == Dataset::Customers;
                PartyRecord party = party_of(columns, row, customer);
                // Read before the party is written, so an unreadable balance stops the row before
                // the writer is called.
                auto balance = number(columns, row, "balance");
                auto id = m_writer.party(customer ? PartyKind::Customer : PartyKind::Supplier, party);
                if (!id) return false;
                // Tests for presence, so a balance of 0 is passed on and a blank cell is not.
                if (balance)
                    m_writer.opening_balance(customer ? PartyKind::Customer : PartyKind::Supplier, *id, *balance,
                                             party.name);
                return true;
            }
            case Dataset::Accounts: {
                AccountRecord account;
                account.code = columns.text(row, "account_code");
                account.name = columns.text(row, "account_name");
                // The account name has its own aliases first; the general name field adds words
                // such as "title" as a fallback.
                if (account.name.empty()) account.name = columns.text(row, "name");
                if (account.name.empty()) return false;
                account.type = columns.text(row, "account_type");
                account.notes = columns.text(row, "notes");
                account.balance = number(columns, row, "balance");
                m_writer.account(account);
                return true;
            }
            case Dataset::CustomerTransactions:
            case Dataset::SupplierTransactions: {
                bool customer = dataset == Dataset::CustomerTransactions;
                PartyKind kind = customer ? PartyKind::Customer : PartyKind::Supplier;
                // Blank numbers become 0, and a blank rate becomes 1. All four are read before the
                // writer is called, so an unreadable one refuses the row before anything is
                // written for it.
                double debit = number(columns, row, "debit").value_or(0);
                double credit = number(columns, row, "credit").value_or(0);
                double amount_cell = number(columns, row, "amount").value_or(0);
                double rate = number(columns, row, "exchange_rate").value_or(1.0);
                auto id = m_writer.party(kind, party_of(columns, row, customer));
                if (!id) return false;
                // Debit and credit win over the amount column as soon as either is above the
                // tolerance. Debit 200 and credit 50 give 150; debit 0 and credit 150 give -150;
                // with both at 0 the amount cell is used. Equal sides give 0 and do not fall back
                // to the amount cell.
                double net = std::fabs(debit) > kMoneyTolerance || std::fabs(credit) > kMoneyTolerance ? debit - credit
                                                                                                       : amount_cell;
                // The amount is stored without its sign; the direction is carried by the
                // transaction type, which is why transaction_type below receives the signed net.
                double amount = std::fabs(net);
                // The party call has already been made, so a row without a usable amount can still
                // add its party while counting as skipped.
                if (amount <= kMoneyTolerance) return false;
                std::string currency = ascii_upper(columns.text(row, "currency_code"));
                std::string notes = columns.text(row, "notes");
                // The reference reaches the store only through the notes, and only when the row
                // has no notes of its own.
                if (notes.empty()) notes = columns.text(row, "reference");
                // The row's own currency is preferred to the store's, and a rate given as 0 is
                // replaced by 1. The fingerprint receives the row index along with the sheet name
                // and cells, so two identical rows of one sheet are passed in with different
                // indexes.
                m_writer.transaction(kind, *id, transaction_type(columns.text(row, "tx_type"), net, customer), amount,
                                     currency.empty() ? m_currency : currency, rate == 0 ? 1.0 : rate, notes,
                                     row_fingerprint(table.name, index, row));
                return true;
            }
            case Dataset::Unknown:
                break;
        }
        return false;
    }

    static PartyRecord party_of(const Columns& columns, const std::vector<std::string>& row, bool customer) {
        PartyRecord party;
        party.name = columns.text(row, customer ? "customer_name" : "supplier_name");
        // Reaches columns that the party aliases do not list, such as "title", through the general
        // name field.
        if (party.name.empty()) party.name = columns.text(row, "name");
        party.phone = columns.text(row, "phone");
        party.address = columns.text(row, "address");
        party.currency = columns.text(row, "currency_code");
        return party;
    }

    Database& m_db;
    ImportWriter& m_writer;
    ImportCounts& m_counts;
    std::string m_currency;
};

}  // namespace

// Runs the whole import in a fixed order: choose the vendor aliases, classify and import each
// sheet, reconcile the party balances, commit, then build the result. The first row of each table
// must hold its headers.
Json import_tables(Database& db, const std::vector<ImportTable>& tables, const std::string& file_name,
                   std::optional<int64_t> user_id) {
    std::string names = normalise_header(file_name);
    // The separator keeps a marker from matching across the end of one name and the start of the
    // next.
    for (const ImportTable& table : tables) names += "|" + normalise_header(table.name);
    const char* profile_name = "generic";
    Aliases aliases = base_aliases();
    for (const Profile& profile : vendor_profiles()) {
        bool matches = std::any_of(profile.markers.begin(), profile.markers.end(),
                                   [&](const char* marker) { return names.find(normalise_header(marker)) != std::string::npos; });
        if (!matches) continue;
        profile_name = profile.name;
        // The extra words are added to the base ones, not put in their place, so ordinary headers
        // keep working in a vendor's file.
        for (const auto& [field, extra] : profile.extra)
            aliases[field].insert(aliases[field].end(), extra.begin(), extra.end());
        break;
    }
    std::string currency = ascii_upper(trim_text(db.get_setting("currency_code", "ILS").value_or("ILS")));
    // Covers a setting that exists but is blank; the default in the call above covers one that
    // does not exist.
    if (currency.empty()) currency = "ILS";

    ImportCounts counts;
    int64_t sheets = 0;
    // Starts with zeros so that both keys are present in the result even when the reconcile step
    // throws before assigning.
    Json reconciled = {{"customers_balance_reconciled", 0}, {"suppliers_balance_reconciled", 0}};
    // One transaction for the whole file: anything but a single row's failure leaves the store as it was.
    WriteTransaction transaction(db, Durability::Full);
    ImportWriter writer(db, user_id, counts);
    SheetImport sheet_import(db, writer, counts, currency);
    for (const ImportTable& table : tables) {
        // A table with only headers, or nothing at all, is passed over and is not counted as
        // processed.
        if (table.rows.size() < 2) continue;
        ++sheets;
        Columns columns(aliases, table.rows[0]);
        Dataset dataset = classify(normalise_header(table.name), columns);
        if (dataset == Dataset::Unknown) {
            // The header row is not counted: an unrecognised sheet of 11 rows adds 10 skipped. The
            // sheet itself still counts as processed.
            counts.skipped += static_cast<int64_t>(table.rows.size() - 1);
            continue;
        }
        sheet_import.run(table, columns, dataset);
    }
    try {
        // Runs after all sheets, so that it sees every imported transaction. Its own savepoint
        // means a failure here undoes only the reconciling: the imported rows stay and the error
        // is listed with the others.
        Savepoint savepoint(db.get_connection(), "import_reconcile");
        reconciled = reconcile_party_balances_from_transactions(db);
        savepoint.release();
    } catch (const std::exception& error) {
        counts.errors.push_back(std::string("reconcile: ") + error.what());
    }
    commit_money_document(db, transaction, "external_import", "external_import");

    Json result = counts.to_json();
    result["source_type"] = "tabular";
    result["source_file"] = file_name;
    result["vendor_profile"] = profile_name;
    result["sheets_processed"] = sheets;
    result["customer_transactions_created"] = counts.customer_transactions_created;
    result["supplier_transactions_created"] = counts.supplier_transactions_created;
    result["customers_balance_reconciled"] = reconciled["customers_balance_reconciled"];
    result["suppliers_balance_reconciled"] = reconciled["suppliers_balance_reconciled"];
    return result;
}

// Reads the file completely before import_tables opens its transaction, so a file that cannot be
// read changes nothing in the store.
Json import_external_tabular_file(Database& db, const std::filesystem::path& path, std::optional<int64_t> user_id) {
    if (!std::filesystem::is_regular_file(path))
        throw UserError("file_not_found", "ملف الاستيراد غير موجود", "The import file does not exist");
    // Lower-cased so that ".CSV" is recognised too. Anything other than ".csv" is handed to the
    // workbook reader, whose errors are rethrown as one kind of user error.
    std::string extension = ascii_lower(path.extension().string());
    std::vector<ImportTable> tables;
    if (extension == ".csv") {
        tables.push_back(read_csv_file(path));
    } else {
        try {
            tables = read_workbook(path);
        } catch (const std::exception& error) {
            throw UserError("unreadable_workbook", std::string("تعذر قراءة ملف Excel: ") + error.what(),
                            std::string("The Excel file could not be read: ") + error.what());
        }
    }
    // Only the file name is passed on, without its folders, so a folder's name cannot select a
    // vendor profile.
    return import_tables(db, tables, path.filename().string(), user_id);
}

}  // namespace orvessa::external_import
