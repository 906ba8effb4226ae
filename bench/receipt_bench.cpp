// The receipt stream of an invoice of 1, 20 and 100 lines (Arabic names, shaped with FriBidi and encoded in
// code page 864) beside a bare baseline that only joins the same lines into one string, as a receipt for a
// printer with its own Arabic shaping would be sent in UTF-8.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "devices/printing/receipt_text.hpp"

using namespace orvessa;

namespace {

devices::ReceiptInvoice invoice_of(int64_t lines) {
    devices::ReceiptInvoice invoice;
    invoice.id = 42;
    invoice.invoice_number = "INV-20260315-0042";
    invoice.created_at = "2026-03-15 10:30:00";
    invoice.payment_method = "cash";
    invoice.customer_name = "أحمد محمود";
    invoice.customer_balance = 140;
    invoice.branch_name = "الفرع الرئيسي";
    for (int64_t i = 0; i < lines; ++i) {
        invoice.lines.push_back({"شاي أخضر بالنعناع - علبة " + std::to_string(i), 1.5, 12.25, 18.38});
        invoice.total += 18.38;
    }
    invoice.paid = invoice.total;
    return invoice;
}

devices::ReceiptSettings settings() {
    devices::ReceiptSettings s;
    s.currency_symbol = "ILS";
    return s;
}

void BM_ReceiptBytes(benchmark::State& state) {
    const devices::ReceiptInvoice invoice = invoice_of(state.range(0));
    const devices::ReceiptSettings shop = settings();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string stream = devices::receipt_bytes(invoice, shop);
        bytes = stream.size();
        benchmark::DoNotOptimize(stream);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_BareJoinedLines(benchmark::State& state) {
    const std::vector<std::string> lines = devices::receipt_lines(invoice_of(state.range(0)), settings());
    for (auto _ : state) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK(BM_ReceiptBytes)->Arg(1)->Arg(20)->Arg(100);
BENCHMARK(BM_BareJoinedLines)->Arg(1)->Arg(20)->Arg(100);

}  // namespace

int main(int argc, char** argv) { return bench::run_with_ratios(argc, argv, {{"BM_ReceiptBytes", "BM_BareJoinedLines"}}); }
