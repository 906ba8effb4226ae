// The till with 12,000 products cached from a store of 100,000 (offscreen Qt): a scanned code from its last
// key to the line in the cart, and a keystroke in the search field to the updated grid, each beside one bare
// indexed SELECT of the same product on the same store.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "bench/bench_support.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/background.hpp"
#include "ui/common/window_context.hpp"

using namespace orvessa;

namespace {

constexpr int64_t kProducts = 100000;
constexpr int kCached = 12000;

std::string product_code(int64_t i) { return std::to_string(6220000000000LL + i * 10); }

Database& store() {
    static std::unique_ptr<Database> db = [] {
        std::string path = (bench::scratch_folder("pos-screen") / "store.db").string();
        auto made = std::make_unique<Database>(path);
        made->initialize();
        Connection& c = made->get_connection();
        WriteTransaction tx(c);
        Statement product = c.prepare("INSERT INTO products (barcode, name, sell_price, cost_price, stock_qty) VALUES (?, ?, ?, 5, 100)");
        for (int64_t i = 0; i < kProducts; ++i)
            product.bind_text(1, product_code(i)).bind_text(2, "منتج " + std::to_string(i)).bind_double(3, 10 + i % 50).run();
        tx.commit();
        c.exec("ANALYZE");
        made->set_setting("pos_cache_limit", std::to_string(kCached));
        made->set_setting("tax_rate", "0");
        return made;
    }();
    return *db;
}

ui::WindowContext& context() {
    static ui::WindowContext made = [] {
        ui::WindowContext c;
        c.db = &store();
        c.machine_id = "WS-BENCH";
        Json admin = store().execute_query("SELECT * FROM users WHERE username = 'admin'", Json::array()).at(0);
        c.current_user = ui::CurrentUser::from_row(admin);
        return c;
    }();
    return made;
}

ui::pos::PosScreen& till() {
    static ui::pos::PosScreen* screen = [] {
        auto* made = new ui::pos::PosScreen({context(), "pos", [](const std::string&) {}});
        made->resize(1200, 800);
        made->show();
        if (!QTest::qWaitFor([&] { return made->cache_size() == kCached && !made->loading() && made->promotions_loaded(); }, 60000)) std::cout << "gave up waiting" << std::endl;
        ui::finish_background_work();
        return made;
    }();
    return *screen;
}

// The newest products are the cached ones; take codes from the middle of the cache.
std::string cached_code(int64_t n) { return product_code(kProducts - 1 - (1000 + n % 8000)); }

void BM_BareIndexedSelect(benchmark::State& state) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(store().get_connection().handle(), "SELECT * FROM products WHERE barcode = ?", -1, &statement, nullptr);
    std::string code = cached_code(7);
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, code.c_str(), static_cast<int>(code.size()), SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(statement));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

// The scanner's keys reach the till as the window forwards them; the clock runs from the last key (Enter).
void BM_ScanToCartLine(benchmark::State& state) {
    ui::pos::PosScreen& screen = till();
    static int64_t n = 0;  // Google Benchmark runs this more than once: every scan takes a code of its own
    auto pieces = [&] {
        double total = 0;
        for (const ui::pos::CartLine& line : screen.cart().items) total += line.quantity;
        return total;
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (screen.cart().items.size() >= 20) screen.clear_cart();
        std::string code = cached_code(n++);
        for (char c : code) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)));
            screen.handle_keyboard(&key);
        }
        double before = pieces();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        state.ResumeTiming();
        screen.handle_keyboard(&enter);
        if (pieces() != before + 1) {
            state.SkipWithError("the scan added nothing to the cart");
            break;
        }
    }
    screen.clear_cart();
}

// A keystroke in the search field to the updated grid; the store's own answer (asked on a worker when the cache
// has no exact match) is left out of the clock and drained between rounds.
void BM_SearchKeystrokeToGrid(benchmark::State& state) {
    ui::pos::PosScreen& screen = till();
    const char* const texts[] = {"منتج 95", "منتج 961", "9912", "منتج 9800", "منت"};
    int64_t n = 0;
    for (auto _ : state) {
        screen.show_grid(texts[n++ % 5]);
        state.PauseTiming();
        if (screen.grid_product_ids().empty()) {
            state.SkipWithError("the search found nothing");
            break;
        }
        ui::finish_background_work();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_BareIndexedSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanToCartLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchKeystrokeToGrid)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::run_with_ratios(argc, argv,
                                  {{"BM_ScanToCartLine", "BM_BareIndexedSelect"}, {"BM_SearchKeystrokeToGrid", "BM_BareIndexedSelect"}});
}
