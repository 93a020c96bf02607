// Speech in the shell: the time from a "text_block" arriving (the server-event router's entry, with
// the received-text scanner, the triggers and the display after it) to the speech request leaving the
// client (the engine's speak call, where speech-dispatcher's client library writes to its socket),
// for every line spoken of a 1 MB burst of coloured game text in packets of 16 KB, as the server sends
// them. The engine finishes each line at once: the figures are the client's own, without a
// synthesiser. Lines dropped from the backlog (the limit is the argument) are counted, not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "bench/speech/timing_engine.h"
#include "speech/speech_engine.h"
#include "tests/app/fake_ports.h"

namespace {

using steady = std::chrono::steady_clock;

struct burst {
    std::vector<std::string> packets;
    std::vector<size_t> first_line;  // of each packet
    size_t lines = 0;
};

// About 1 MB of lines like the burst harness's, cut into packets of 16 KB at line ends.
burst one_megabyte() {
    burst out;
    std::string packet;
    size_t bytes = 0;
    out.first_line.push_back(0);
    for (size_t i = 0; bytes < (1u << 20); ++i) {
        std::string line = "Line " + std::to_string(i) + ": \x1b[1m\x1b[33mSector " + std::to_string(i % 97) +
                           ":\x1b[0m the freighter Starwind reports cargo line " + std::to_string(i) +
                           " of the manifest\r\n";
        bytes += line.size();
        packet += line;
        out.lines = i + 1;
        if (packet.size() >= 16384) {
            out.packets.push_back(std::move(packet));
            packet.clear();
            out.first_line.push_back(i + 1);
        }
    }
    if (!packet.empty())
        out.packets.push_back(std::move(packet));
    return out;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void BM_text_block_to_speech_request(benchmark::State& state) {
    log_level = 0;
    const burst data = one_megabyte();
    std::vector<double> latencies_ms;
    double spoken_lines = 0, shell_ms = 0;
    for (auto _ : state) {
        std::vector<steady::time_point> arrived(data.lines), left(data.lines);
        auto engine = std::make_unique<timing_engine>(&left, "Line ");
        timing_engine* raw = engine.get();
        {
            fake_display display;
            fake_channels channels;
            fake_input input;
            fake_window window;
            fake_settings settings;
            velk_mw_core core(velk_mw_ports{&display, &channels, &input, &window, &settings, nullptr},
                              std::move(engine));
            speech_settings speech = core.speech().policy().settings();
            speech.enabled = true;
            speech.backlog_limit = int(state.range(0));
            core.speech().apply(speech);
            auto start = steady::now();
            for (size_t p = 0; p < data.packets.size(); ++p) {
                auto now = steady::now();
                size_t end = p + 1 < data.first_line.size() ? data.first_line[p + 1] : data.lines;
                for (size_t line = data.first_line[p]; line < end && line < data.lines; ++line)
                    arrived[line] = now;
                core.router().text_block(reinterpret_cast<const unsigned char*>(data.packets[p].data()),
                                         data.packets[p].size());
            }
            shell_ms = std::chrono::duration<double, std::milli>(steady::now() - start).count();
            while (core.speech().output().waiting() > 0 || raw->spoken.load() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            velk_event_queue::reset_for_tests();
        }
        latencies_ms.clear();
        for (size_t i = 0; i < data.lines; ++i) {
            if (left[i] != steady::time_point{})
                latencies_ms.push_back(
                    std::chrono::duration<double, std::milli>(left[i] - arrived[i]).count());
        }
        spoken_lines = double(latencies_ms.size());
    }
    state.counters["lines"] = double(data.lines);
    state.counters["packets"] = double(data.packets.size());
    state.counters["spoken"] = spoken_lines;
    state.counters["median_ms"] = percentile(latencies_ms, 0.5);
    state.counters["worst_ms"] = percentile(latencies_ms, 1.0);
    state.counters["shell_ms"] = shell_ms;  // the whole burst through the router, speech included
}
BENCHMARK(BM_text_block_to_speech_request)
    ->Arg(20)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

// Play at an ordinary pace: a "text_block" of one line at a time, each once the one before has left,
// so no backlog forms and nothing waits for a flood to calm.
void BM_one_line_text_block_to_speech_request(benchmark::State& state) {
    log_level = 0;
    const size_t count = 500;
    std::vector<double> latencies_ms;
    for (auto _ : state) {
        std::vector<steady::time_point> left(count);
        auto engine = std::make_unique<timing_engine>(&left, "Line ");
        fake_display display;
        fake_channels channels;
        fake_input input;
        fake_window window;
        fake_settings settings;
        velk_mw_core core(velk_mw_ports{&display, &channels, &input, &window, &settings, nullptr},
                          std::move(engine));
        speech_settings speech = core.speech().policy().settings();
        speech.enabled = true;
        core.speech().apply(speech);
        latencies_ms.clear();
        for (size_t i = 0; i < count; ++i) {
            std::string line = "Line " + std::to_string(i) +
                               ": \x1b[1m\x1b[33mSector 7:\x1b[0m the freighter Starwind reports cargo\r\n";
            auto arrived = steady::now();
            core.router().text_block(reinterpret_cast<const unsigned char*>(line.data()), line.size());
            auto give_up = steady::now() + std::chrono::seconds(5);
            while (left[i] == steady::time_point{} && steady::now() < give_up) std::this_thread::yield();
            if (left[i] != steady::time_point{})
                latencies_ms.push_back(std::chrono::duration<double, std::milli>(left[i] - arrived).count());
        }
        velk_event_queue::reset_for_tests();
    }
    state.counters["lines"] = double(count);
    state.counters["spoken"] = double(latencies_ms.size());
    state.counters["median_ms"] = percentile(latencies_ms, 0.5);
    state.counters["p99_ms"] = percentile(latencies_ms, 0.99);
    state.counters["worst_ms"] = percentile(latencies_ms, 1.0);
}
BENCHMARK(BM_one_line_text_block_to_speech_request)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

}  // namespace
