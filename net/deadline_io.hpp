// Blocking socket steps with a deadline, on a context of the caller's own (one per connection or exchange).
#pragma once
#include <asio.hpp>

#include <chrono>
#include <type_traits>

namespace orvessa::net {

// Starts one asynchronous operation and runs `io` until it completes or `deadline` passes. At the deadline the
// socket is closed, which aborts the operation, and false is returned. `bytes` gets a transfer's byte count.
template <class Start>
bool run_until(asio::io_context& io, asio::ip::tcp::socket& socket, std::chrono::steady_clock::time_point deadline,
               Start start, asio::error_code& error, size_t& bytes) {
    bool finished = false;
    start([&](const asio::error_code& e, auto... result) {
        error = e;
        if constexpr (sizeof...(result) == 1 && (std::is_integral_v<decltype(result)> && ...)) bytes = (result, ...);
        finished = true;
    });
    io.restart();
    io.run_until(deadline);
    if (finished) return true;
    asio::error_code ignored;
    socket.close(ignored);
    io.restart();
    io.run();  // lets the aborted operation's handler run before its buffers go away
    return false;
}

}  // namespace orvessa::net
