// Speech on the user-interface thread's side: the cost per received line of stripping, making it
// speakable and queueing it, and, over a 1 MB burst of coloured game text, the time from a line
// handed to the policy to its request leaving the queue for the speech server. The engine here
// finishes every line at once, so the figures are the client's own, without a synthesiser.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "bench/speech/timing_engine.h"
#include "speech/speech_engine.h"
#include "speech/speech_policy.h"
#include "speech/threaded_speech_output.h"

namespace {

using steady = std::chrono::steady_clock;

// About 1 MB of game text in lines of ~100 bytes, each with colour sequences.
std::vector<std::string> burst_lines(size_t* bytes) {
    std::vector<std::string> lines;
    *bytes = 0;
    for (size_t i = 0; *bytes < (1u << 20); ++i) {
        std::string line = "#" + std::to_string(i) +
                           " \x1b[1m\x1b[33mThe freighter\x1b[0m drifts past \x1b[36mthe "
                           "beacon\x1b[0m, its hull scarred by the last ion storm.\n";
        *bytes += line.size();
        lines.push_back(std::move(line));
    }
    return lines;
}

void BM_policy_cost_per_line(benchmark::State& state) {
    log_level = 0;
    std::vector<steady::time_point> left;
    threaded_speech_output output(std::make_unique<timing_engine>(&left, "#"), nullptr);
    speech_policy policy(output);
    speech_settings settings;
    settings.enabled = true;
    settings.backlog_limit = int(state.range(0));
    policy.set_settings(settings);
    size_t bytes;
    std::vector<std::string> lines = burst_lines(&bytes);
    size_t next = 0;
    for (auto _ : state) {
        const std::string& line = lines[next];
        policy.game_text(line);
        next = next + 1 == lines.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["ns_per_line"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_policy_cost_per_line)->Arg(20)->Arg(1000)->UseRealTime();

// A burst as the network hands it over: 16 KB packets of those lines, cut anywhere, each handed
// to the policy whole. Only the newest lines of a packet can wait to be spoken.
void BM_policy_cost_per_packet(benchmark::State& state) {
    log_level = 0;
    std::vector<steady::time_point> left;
    threaded_speech_output output(std::make_unique<timing_engine>(&left, "#"), nullptr);
    speech_policy policy(output);
    speech_settings settings;
    settings.enabled = true;
    settings.backlog_limit = int(state.range(0));
    policy.set_settings(settings);
    size_t bytes;
    std::string text;
    for (const std::string& line : burst_lines(&bytes)) text += line;
    constexpr size_t packet = 16384;
    size_t offset = 0;
    int64_t handed = 0;
    for (auto _ : state) {
        size_t length = std::min(packet, text.size() - offset);
        policy.game_text(std::string_view(text).substr(offset, length));
        handed += int64_t(length);
        offset = offset + length == text.size() ? 0 : offset + length;
    }
    state.SetBytesProcessed(handed);
}
BENCHMARK(BM_policy_cost_per_packet)->Arg(20)->Arg(1000)->UseRealTime();

void BM_burst_line_to_request(benchmark::State& state) {
    log_level = 0;
    size_t bytes;
    std::vector<std::string> lines = burst_lines(&bytes);
    double mean_ms = 0, max_ms = 0, spoken_lines = 0, handed_ms = 0;
    for (auto _ : state) {
        std::vector<steady::time_point> handed(lines.size()), left(lines.size());
        auto engine = std::make_unique<timing_engine>(&left, "#");
        timing_engine* raw = engine.get();
        {
            threaded_speech_output output(std::move(engine), nullptr);
            speech_policy policy(output);
            speech_settings settings;
            settings.enabled = true;
            settings.backlog_limit = int(state.range(0));
            policy.set_settings(settings);
            auto start = steady::now();
            for (size_t i = 0; i < lines.size(); ++i) {
                handed[i] = steady::now();
                policy.game_text(lines[i]);
            }
            handed_ms = std::chrono::duration<double, std::milli>(steady::now() - start).count();
            // Until the queue is empty and the last line has left it.
            while (output.waiting() > 0 || raw->spoken.load() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        double sum = 0;
        size_t counted = 0;
        max_ms = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (left[i] == steady::time_point{})
                continue;  // dropped from the backlog
            double ms = std::chrono::duration<double, std::milli>(left[i] - handed[i]).count();
            sum += ms;
            max_ms = std::max(max_ms, ms);
            ++counted;
        }
        mean_ms = counted ? sum / double(counted) : 0;
        spoken_lines = double(counted);
    }
    state.counters["lines"] = double(lines.size());
    state.counters["spoken"] = spoken_lines;
    state.counters["mean_ms"] = mean_ms;
    state.counters["max_ms"] = max_ms;
    state.counters["hand_ms"] = handed_ms;  // the whole burst on the UI side
}
BENCHMARK(BM_burst_line_to_request)
    ->Arg(20)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
