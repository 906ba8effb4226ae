// The LAN round trip beside a bare loopback TCP echo of the same size (both one connection per request), and
// four tills selling at once through the server beside four tills selling on the local store.
#include <benchmark/benchmark.h>

#include <asio.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "bench/bench_support.hpp"
#include "net/lan_server.hpp"
#include "net/remote_database.hpp"
#include "store/core/database.hpp"

using namespace orvessa;
using asio::ip::tcp;

namespace {

// The bare minimum of one connection per request: accept, read to the end of the request, write it back, close,
// all on the accepting thread (no thread, no parsing, no store).
class EchoServer {
public:
    EchoServer() : m_acceptor(m_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        m_thread = std::thread([this] {
            for (;;) {
                tcp::socket peer(m_io);
                asio::error_code error;
                m_acceptor.accept(peer, error);
                if (error) return;
                std::string data;
                asio::read(peer, asio::dynamic_buffer(data), error);
                asio::write(peer, asio::buffer(data), error);
                peer.shutdown(tcp::socket::shutdown_both, error);
            }
        });
    }
    uint16_t port() const { return m_acceptor.local_endpoint().port(); }

private:
    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    std::thread m_thread;
};

struct Served {
    std::unique_ptr<Database> db;
    std::unique_ptr<net::LANServer> server;
    std::thread serving;
    int64_t product = 0;
    std::atomic<int> next_client{0};
};

Served& served() {
    static Served* s = [] {
        auto* setup = new Served;
        setup->db = std::make_unique<Database>((bench::scratch_folder("lan") / "store.db").string());
        setup->db->initialize();
        Actor owner = Actor::local_owner();
        setup->db->call(owner, "add_user", {"boss", "pw-boss", "Boss", "admin", 1}, Json::object());
        setup->product = setup->db
                             ->call(owner, "add_product", Json::array(),
                                    {{"name", "Tea"}, {"barcode", "100"}, {"category_id", nullptr}, {"unit", "pc"},
                                     {"cost_price", 5}, {"sell_price", 10}, {"stock_qty", 100000000}})
                             .get<int64_t>();
        net::LanServerOptions options;
        options.host = "127.0.0.1";
        options.port = 0;
        options.quiet = true;
        options.max_connections = 256;
        options.max_nonces = 50000000;
        setup->server = std::make_unique<net::LANServer>(*setup->db, options);
        setup->serving = std::thread([setup] { setup->server->start(); });
        setup->server->wait_until_listening(std::chrono::seconds(10));
        return setup;
    }();
    return *s;
}

struct Till {
    std::unique_ptr<net::RemoteDatabase> remote;
    Actor actor;
};

// Each benchmark thread is one approved, logged-in workstation.
Till& till() {
    thread_local Till t = [] {
        Served& s = served();
        std::string id = "WS-BENCH-" + std::to_string(s.next_client++);
        net::RemoteOptions options;
        options.port = s.server->port();
        Till made;
        made.remote = std::make_unique<net::RemoteDatabase>("127.0.0.1", id, "", nullptr, options);
        s.db->call(Actor::local_owner(), "set_lan_device_status", {id, "approved"}, Json::object());
        Json user = made.remote->call(Actor::anonymous(), "verify_login", {"boss", "pw-boss"}, Json::object());
        made.actor = Actor::user(user["id"].get<int64_t>(), "boss");
        return made;
    }();
    return t;
}

Json sale(int64_t product) {
    return {{"branch_id", 1},      {"user_id", 1},         {"customer_id", nullptr}, {"subtotal", 10},
            {"discount_type", nullptr}, {"discount_value", 0}, {"tax_rate", 0},          {"tax_amount", 0},
            {"total", 10},         {"paid_amount", 10},    {"payment_method", "cash"},
            {"items", Json::array({{{"product_id", product}, {"quantity", 1}, {"unit_price", 10}}})}};
}

// What one no-op request weighs on the wire, so that the echo carries the same bytes.
size_t request_size() {
    Json request = {{"action", "call"}, {"method", "get_branch_language"}, {"args", {1, "ar"}}, {"kwargs", Json::object()},
                    {"machine_id", "WS-BENCH-0"}};
    net::sign_request(request, std::string(64, 'a'), net::unix_seconds());
    return request.dump().size();
}

void BM_BareTcpEcho(benchmark::State& state) {
    static EchoServer& echo = *new EchoServer;  // never destroyed: its accept thread runs to the end
    std::string payload(request_size(), 'x');
    asio::io_context io;
    tcp::endpoint to(asio::ip::make_address("127.0.0.1"), echo.port());
    for (auto _ : state) {
        tcp::socket socket(io);
        socket.connect(to);
        asio::write(socket, asio::buffer(payload));
        socket.shutdown(tcp::socket::shutdown_send);
        std::string answer;
        asio::error_code error;
        asio::read(socket, asio::dynamic_buffer(answer), error);
        benchmark::DoNotOptimize(answer.size());
    }
}

// A call that reads one setting row: connection, signature, device check, registry, JSON both ways.
void BM_LanNoOpCall(benchmark::State& state) {
    Till& t = till();
    for (auto _ : state)
        benchmark::DoNotOptimize(t.remote->call(Actor::anonymous(), "get_branch_language", {1, "ar"}, Json::object()));
}

void BM_LocalSale(benchmark::State& state) {
    Served& s = served();
    static std::once_flag once;
    static int64_t boss = 0;
    std::call_once(once, [&] {
        boss = s.db->call(Actor::local_owner(), "verify_login", {"boss", "pw-boss"}, Json::object())["id"].get<int64_t>();
    });
    Actor actor = Actor::user(boss, "boss");
    for (auto _ : state) benchmark::DoNotOptimize(s.db->call(actor, "create_invoice", Json::array(), sale(s.product)));
}

void BM_LanSale(benchmark::State& state) {
    Till& t = till();
    for (auto _ : state)
        benchmark::DoNotOptimize(t.remote->call(t.actor, "create_invoice", Json::array(), sale(served().product)));
}

}  // namespace

BENCHMARK(BM_BareTcpEcho)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LanNoOpCall)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LocalSale)->Threads(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LanSale)->Threads(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    return orvessa::bench::run_with_ratios(argc, argv,
                                           {{"BM_LanNoOpCall", "BM_BareTcpEcho"},
                                            {"BM_LanSale/real_time/threads:4", "BM_LocalSale/real_time/threads:4"}});
}
