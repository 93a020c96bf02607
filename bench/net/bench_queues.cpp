// Byte queue throughput: a write and a read of the same chunk through velk_data_queue, beside a
// plain memcpy of the chunk twice (the lower bound for a copy in and a copy out).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "net/velk_data_queue.h"

namespace {

void bench_queue_write_read(benchmark::State& state) {
    const int chunk = static_cast<int>(state.range(0));
    std::vector<char> source(static_cast<size_t>(chunk), 'q');
    std::vector<char> dest(static_cast<size_t>(chunk));
    velk_data_queue queue;
    for (auto _ : state) {
        queue.write_bytes(source.data(), chunk);
        benchmark::DoNotOptimize(queue.read_block(dest.data(), chunk));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * chunk);
}
BENCHMARK(bench_queue_write_read)->Arg(64)->Arg(1024)->Arg(4072)->Arg(16384)->Arg(262144);

void bench_memcpy_twice(benchmark::State& state) {
    const size_t chunk = static_cast<size_t>(state.range(0));
    std::vector<char> source(chunk, 'q');
    std::vector<char> middle(chunk);
    std::vector<char> dest(chunk);
    for (auto _ : state) {
        std::memcpy(middle.data(), source.data(), chunk);
        benchmark::ClobberMemory();
        std::memcpy(dest.data(), middle.data(), chunk);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk));
}
BENCHMARK(bench_memcpy_twice)->Arg(64)->Arg(1024)->Arg(4072)->Arg(16384)->Arg(262144);

// A queue that holds a backlog: many small writes, then reads in large pieces (a framer's pattern).
void bench_queue_small_writes_large_reads(benchmark::State& state) {
    const int message = 96;
    const int backlog = 64 * 1024;
    std::vector<char> source(message, 'm');
    std::vector<char> dest(backlog);
    velk_data_queue queue;
    for (auto _ : state) {
        for (int stored = 0; stored < backlog; stored += message) {
            queue.write_bytes(source.data(), message);
        }
        while (queue.read_block(dest.data(), backlog) > 0) {
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (backlog / message) * message);
}
BENCHMARK(bench_queue_small_writes_large_reads);

}  // namespace
