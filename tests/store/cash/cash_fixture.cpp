// Cash fixture helpers and the books' invariants.
#include "tests/store/cash/cash_fixture.hpp"

#include "store/controls/audit_snapshot.hpp"
#include "store/accounting/accounts.hpp"
#include "store/parties/party_kinds.hpp"
#include "tests/store/accounting/ledger_invariants.hpp"

namespace orvessa::testing {

void expect_books_invariants(Database& db) {
    expect_ledger_invariants(db);
    Connection& c = db.get_connection();
    for (const commerce::PartyKind* kind : {&commerce::customer_kind(), &commerce::supplier_kind()}) {
        std::string sql = std::string("SELECT COUNT(*) FROM ") + kind->table + " p WHERE ABS(COALESCE(p.balance, 0) - " +
                          "(SELECT COALESCE(SUM(" + commerce::signed_base_sql(*kind, "t") + "), 0) FROM " + kind->ledger +
                          " t WHERE t." + kind->id_column + " = p.id)) > 0.0001";
        EXPECT_EQ(c.scalar(sql, Json::array())->get<int64_t>(), 0) << kind->table << " balances differ from their ledgers";
    }
    Json full = run_strict_accounting_audit_snapshot(db, 20);
    Json live = live_accounting_audit_snapshot(db, 20);
    for (Json* snapshot : {&full, &live}) {
        snapshot->erase("timestamp");
        snapshot->erase("source");
    }
    EXPECT_EQ(full, live) << "the live audit differs from a full recomputation";
}

void CashTest::SetUp() {
    SalesTest::SetUp();
    conn().execute("INSERT INTO users (username, password_hash, full_name, role) VALUES ('till', 'x', 'till', 'cashier')",
                   Json::array());
    cashier = conn().last_insert_rowid();
}

void CashTest::TearDown() {
    if (db) expect_books_invariants(*db);
    SalesTest::TearDown();
}

Json CashTest::drawer_move(const std::string& type, double amount, const std::string& currency, double rate) {
    return call("add_drawer_transaction", Json::array({cashier, 1, type, amount}),
                {{"currency_code", currency}, {"exchange_rate", rate}});
}

int64_t CashTest::open_shift(double float_cash) {
    return call("open_shift", Json::array({cashier, 1, float_cash})).get<int64_t>();
}

Json CashTest::close_shift(int64_t shift_id, double counted) {
    return call("close_shift", Json::array({shift_id, counted}));
}

int64_t CashTest::add_supplier(const std::string& name) {
    return call("add_supplier", Json::array({name})).get<int64_t>();
}

int64_t CashTest::add_bank_account(const std::string& name) {
    int64_t ledger = add_account(*db, {"1121", name, "asset", get_account_id_by_code(*db, "112"), 0, std::nullopt});
    conn().execute("INSERT INTO bank_accounts (account_name, linked_account_id) VALUES (?, ?)", Json::array({name, ledger}));
    return conn().last_insert_rowid();
}

}  // namespace orvessa::testing
