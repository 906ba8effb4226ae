// Posting a 6-line entry with the live audit on a ledger of 10,000 and of 1,000,000 lines (beside a bare
// insert of the same rows), and the trial balance over 1,000,000 lines beside one bare GROUP BY account_id;
// the period's trial balance, income statement and one account's ledger each beside the plain query doing the same
// (for the trial balance: the period's movements alone, and with the lines before it that make its opening).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "bench/bench_support.hpp"
#include "store/accounting/accounts.hpp"
#include "store/accounting/journal.hpp"
#include "store/controls/live_audit.hpp"
#include "store/accounting/statements.hpp"
#include "store/accounting/trial_balance.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

using namespace orvessa;

namespace {

const char* const kCodes[] = {"111", "112", "113", "114", "211", "212", "41", "51", "52", "53"};

std::vector<int64_t> account_ids(Database& db) {
    std::vector<int64_t> ids;
    for (const char* code : kCodes) ids.push_back(*get_account_id_by_code(db, code));
    return ids;
}

// A store whose ledger holds `lines` journal lines in 6-line balanced entries spread over past days, as
// a shop's history would be, plus the same 2,000 products and 500 customers at every size.
Database& ledger_store(int64_t lines) {
    static std::map<int64_t, std::unique_ptr<Database>> stores;
    auto found = stores.find(lines);
    if (found != stores.end()) return *found->second;
    std::string path = (bench::scratch_folder("accounting-" + std::to_string(lines)) / "store.db").string();
    auto db = std::make_unique<Database>(path);
    db->initialize();
    Connection& c = db->get_connection();
    std::vector<int64_t> ids = account_ids(*db);
    {
        WriteTransaction tx(c);
        Statement product = c.prepare("INSERT INTO products (name, sell_price, cost_price, stock_qty) VALUES (?, 10, 4, 5)");
        for (int i = 0; i < 2000; ++i) product.bind_text(1, "p" + std::to_string(i)).run();
        Statement customer = c.prepare("INSERT INTO customers (name, balance) VALUES (?, 3)");
        for (int i = 0; i < 500; ++i) customer.bind_text(1, "c" + std::to_string(i)).run();
        Statement entry = c.prepare(
            "INSERT INTO journal_entries (entry_number, entry_date, description, reference_type, total_debit, "
            "total_credit) VALUES (?, ?, 'history', 'manual', 60, 60)");
        Statement line = c.prepare(
            "INSERT INTO journal_entry_lines (entry_id, account_id, debit, credit, description) VALUES (?, ?, ?, ?, '')");
        TimePoint first_day = parse_utc("2023-01-01 12:00:00");
        const int64_t per_day = 300;
        for (int64_t e = 0; e < lines / 6; ++e) {
            std::string day = format_utc(first_day + std::chrono::hours(24 * (e / per_day)), "%Y%m%d");
            std::string iso = day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2);
            char sequence[16];
            std::snprintf(sequence, sizeof sequence, "%04lld", static_cast<long long>(e % per_day + 1));
            entry.bind_text(1, "JE-" + day + "-" + sequence).bind_text(2, iso).run();
            int64_t id = c.last_insert_rowid();
            for (int k = 0; k < 3; ++k) {
                line.bind_int(1, id).bind_int(2, ids[(e + k) % ids.size()]).bind_double(3, 10 + k).bind_double(4, 0).run();
                line.bind_int(1, id).bind_int(2, ids[(e + k + 5) % ids.size()]).bind_double(3, 0).bind_double(4, 10 + k).run();
            }
        }
        tx.commit();
    }
    c.exec("UPDATE accounts SET current_balance = opening_balance + COALESCE((SELECT TOTAL(debit) - TOTAL(credit) "
           "FROM journal_entry_lines WHERE account_id = accounts.id), 0)");
    run_post_transaction_accounting_audit(*db, "bench");  // drains the queue the bulk load filled
    c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return *stores.emplace(lines, std::move(db)).first->second;
}

std::vector<JournalLine> six_lines(const std::vector<int64_t>& ids) {
    std::vector<JournalLine> lines;
    for (int k = 0; k < 3; ++k) {
        lines.push_back({ids[k], 25.5, 0, "bench"});
        lines.push_back({ids[k + 6], 0, 25.5, "bench"});
    }
    return lines;
}

void BM_PostWithLiveAudit(benchmark::State& state) {
    Database& db = ledger_store(state.range(0));
    JournalEntryRequest request;
    request.entry_date = today();
    request.description = "bench";
    request.lines = six_lines(account_ids(db));
    for (auto _ : state) {
        PostedEntry posted = create_journal_entry(db, request);
        Json health = run_post_transaction_accounting_audit(db, "bench");
        benchmark::DoNotOptimize(posted.id);
        benchmark::DoNotOptimize(health);
    }
}

// The same rows written with plain prepared statements in one durable transaction, no engine and no audit.
void BM_BarePostSixLines(benchmark::State& state) {
    Database& db = ledger_store(state.range(0));
    Connection& c = db.get_connection();
    std::vector<int64_t> ids = account_ids(db);
    static int64_t n = 0;  // the function runs several times: numbers must stay unique across runs
    for (auto _ : state) {
        WriteTransaction tx(c, Durability::Full);
        Statement entry = c.cached(
            "INSERT INTO journal_entries (entry_number, entry_date, description, total_debit, total_credit) "
            "VALUES (?, ?, 'bare', 76.5, 76.5)");
        entry.bind_text(1, "BARE-" + std::to_string(++n)).bind_text(2, today()).run();
        int64_t id = c.last_insert_rowid();
        Statement line = c.cached(
            "INSERT INTO journal_entry_lines (entry_id, account_id, debit, credit, description) VALUES (?, ?, ?, ?, '')");
        for (int k = 0; k < 3; ++k) {
            line.bind_int(1, id).bind_int(2, ids[k]).bind_double(3, 25.5).bind_double(4, 0).run();
            line.bind_int(1, id).bind_int(2, ids[k + 6]).bind_double(3, 0).bind_double(4, 25.5).run();
        }
        tx.commit();
    }
}

void BM_TrialBalance(benchmark::State& state) {
    Database& db = ledger_store(1000000);
    std::optional<std::string> end;
    if (state.range(0) == 1) end = today();  // the audit snapshot's form: no start, today as end
    for (auto _ : state) benchmark::DoNotOptimize(trial_balance_rows(db, std::nullopt, end));
}

void BM_BareGroupBy(benchmark::State& state) {
    Database& db = ledger_store(1000000);
    Connection& c = db.get_connection();
    for (auto _ : state) {
        Statement statement =
            c.cached("SELECT account_id, SUM(debit), SUM(credit) FROM journal_entry_lines GROUP BY account_id");
        double sum = 0;
        while (statement.step()) sum += statement.get_double(1);
        benchmark::DoNotOptimize(sum);
    }
}

// The generated history spans 2023-01-01 to mid 2024. Period 0 is the screens' default, this year up to today
// (2024 up to the last day of the history, a third of the lines); period 1 is a half year in the middle of the
// history (another third), which leaves lines both before and after it.
struct Period {
    std::string start;
    std::string end;
};
const Period kPeriods[] = {{"2024-01-01", "2024-12-31"}, {"2023-07-01", "2023-12-31"}};
const std::string kPeriodStart = kPeriods[1].start;
const std::string kPeriodEnd = kPeriods[1].end;

// A plain query over a period's bounds (?1, ?2), every returned amount read and added up.
void run_bare_query(benchmark::State& state, const Period& period, const char* sql) {
    Connection& c = ledger_store(1000000).get_connection();
    for (auto _ : state) {
        Statement statement = c.cached(sql);
        statement.bind_text(1, period.start).bind_text(2, period.end);
        double sum = 0;
        while (statement.step())
            for (int column = 1; column < statement.column_count(); ++column) sum += statement.get_double(column);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PeriodTrialBalance(benchmark::State& state) {
    Database& db = ledger_store(1000000);
    const Period& period = kPeriods[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(trial_balance_rows(db, period.start, period.end));
}

// The period's movements per account in one plain join over the period's entries, written to use the date index
// and the lines' covering index as the store's own queries do.
void BM_BarePeriodGroupBy(benchmark::State& state) {
    run_bare_query(state, kPeriods[state.range(0)],
                   "SELECT l.account_id, TOTAL(l.debit), TOTAL(l.credit) FROM journal_entries e CROSS JOIN "
                   "journal_entry_lines l ON l.entry_id = e.id WHERE e.entry_date >= ?1 AND substr(e.entry_date, 1, 10) <= ?2 "
                   "GROUP BY l.account_id");
}

// The floor: the period's lines read through the same indexes and added up with no grouping at all.
void BM_BarePeriodLines(benchmark::State& state) {
    run_bare_query(state, kPeriods[state.range(0)],
                   "SELECT l.account_id, l.debit, l.credit FROM journal_entries e CROSS JOIN journal_entry_lines l "
                   "ON l.entry_id = e.id WHERE e.entry_date >= ?1 AND substr(e.entry_date, 1, 10) <= ?2");
}

// What a trial balance shows, in one plain aggregate: per account, the lines before the period (its opening) and
// the period's movements.
void BM_BareOpeningAndPeriod(benchmark::State& state) {
    run_bare_query(state, kPeriods[state.range(0)],
                   "SELECT l.account_id, TOTAL(CASE WHEN substr(e.entry_date, 1, 10) < ?1 THEN l.debit END), "
                   "TOTAL(CASE WHEN substr(e.entry_date, 1, 10) < ?1 THEN l.credit END), "
                   "TOTAL(CASE WHEN substr(e.entry_date, 1, 10) >= ?1 THEN l.debit END), "
                   "TOTAL(CASE WHEN substr(e.entry_date, 1, 10) >= ?1 THEN l.credit END) "
                   "FROM journal_entries e CROSS JOIN journal_entry_lines l ON l.entry_id = e.id "
                   "WHERE e.entry_date <= ?2 || '~' AND substr(e.entry_date, 1, 10) <= ?2 GROUP BY l.account_id");
}

void BM_IncomeStatement(benchmark::State& state) {
    Database& db = ledger_store(1000000);
    for (auto _ : state) benchmark::DoNotOptimize(get_income_statement(db, kPeriodStart, kPeriodEnd));
}

// The period's movement per account type: what the income statement adds up.
void BM_BarePeriodByType(benchmark::State& state) {
    run_bare_query(state, kPeriods[1],
                   "SELECT a.account_type, TOTAL(l.debit - l.credit) FROM journal_entries e CROSS JOIN journal_entry_lines l "
                   "ON l.entry_id = e.id JOIN accounts a ON a.id = l.account_id "
                   "WHERE e.entry_date >= ?1 AND substr(e.entry_date, 1, 10) <= ?2 GROUP BY a.account_type");
}

void BM_GeneralLedger(benchmark::State& state) {
    Database& db = ledger_store(1000000);
    int64_t cash = account_ids(db)[0];
    for (auto _ : state) benchmark::DoNotOptimize(get_general_ledger(db, cash, kPeriodStart, kPeriodEnd));
}

// The same account's lines of the period in date order, read column by column with no rows built.
void BM_BareAccountLines(benchmark::State& state) {
    Database& db = ledger_store(1000000);
    Connection& c = db.get_connection();
    int64_t cash = account_ids(db)[0];
    for (auto _ : state) {
        Statement statement = c.cached(
            "SELECT e.entry_number, e.entry_date, e.description, l.debit, l.credit, l.description "
            "FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id WHERE l.account_id = ?1 "
            "AND substr(e.entry_date, 1, 10) BETWEEN ?2 AND ?3 ORDER BY e.entry_date, e.id");
        statement.bind_int(1, cash).bind_text(2, kPeriodStart).bind_text(3, kPeriodEnd);
        size_t bytes = 0;
        while (statement.step()) bytes += statement.get_text(0).size() + statement.get_text(2).size() + statement.get_text(5).size();
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

BENCHMARK(BM_PeriodTrialBalance)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePeriodGroupBy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpeningAndPeriod)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePeriodLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncomeStatement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePeriodByType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneralLedger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareAccountLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostWithLiveAudit)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarePostSixLines)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrialBalance)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGroupBy)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return orvessa::bench::run_with_ratios(
        argc, argv,
        {{"BM_PostWithLiveAudit/1000000", "BM_PostWithLiveAudit/10000"},
         {"BM_PostWithLiveAudit", "BM_BarePostSixLines"},
         {"BM_TrialBalance", "BM_BareGroupBy"},
         {"BM_PeriodTrialBalance", "BM_BarePeriodGroupBy"},
         {"BM_PeriodTrialBalance", "BM_BareOpeningAndPeriod"},
         {"BM_PeriodTrialBalance", "BM_BarePeriodLines"},
         {"BM_IncomeStatement", "BM_BarePeriodByType"},
         {"BM_GeneralLedger", "BM_BareAccountLines"}});
}
