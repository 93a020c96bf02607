// What one received line costs the scripting core: colour codes stripped into a received_line, then
// 100 triggers matched against it (most lines match none, as in play). Goal: median at most 5 µs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/clock.h"
#include "scripting/scripting_core.h"

namespace {

class null_port : public script_port {
  public:
    void send(const std::string&) override { sent++; }
    void echo(const std::string&, uint32_t) override {}
    void play_sound(const std::string&) override {}
    void speak(const std::string&) override {}
    long sent = 0;
};

// A hundred triggers of the kinds players write: anchored phrases with captures, alternations,
// words anywhere, case-insensitive ones.
void add_triggers(scripting_core& core) {
    const char* kinds[] = {
        "^(\\w+) attacks you with (?:a|an|the) (\\w+)",
        "^You receive (\\d+) credits? from (\\w+)\\.$",
        "\\b(?:pirate|raider|corsair)s?\\b",
        "(?i)^\\[(?:ooc|chat)\\] (\\w+): (.*)$",
        "^Fuel: (\\d+)% remaining",
        "docks at (.+) Starport",
        "^(\\w+) tells you, '(.*)'$",
        "Hull integrity (\\d+)%",
        "^Sensors detect (\\d+) contacts?",
        "(?:scan|sweep) complete",
    };
    for (int i = 0; i < 100; i++) {
        trigger_options options;
        options.send = i % 2 ? "say seen %1" : "";
        options.highlight = i % 3 ? "" : "red";
        std::string error;
        core.triggers.add(std::string(kinds[i % 10]) + (i >= 10 ? "(?:#" + std::to_string(i) + ")?" : ""),
                          options, &error);
    }
}

const std::vector<std::string>& sample_lines() {
    static const std::vector<std::string> lines = {
        "\x1b[1;37mThe corridor hums quietly as the station's recyclers cycle the air.\x1b[0m",
        "\x1b[32mYou see a maintenance drone drift past the viewport, trailing sparks.\x1b[0m",
        "Your navigator reports that the jump coordinates are being recalculated now.",
        "\x1b[33mThe Merchant Guild ship Halcyon Drift requests permission to dock.\x1b[0m",
        "A soft chime sounds as the cargo bay doors finish sealing behind you.",
        "\x1b[1;31mBob attacks you with a laser\x1b[0m and misses by a wide margin!",
        "You look around the bridge: three consoles, one chair, and a coffee stain.",
        "\x1b[36mSensors detect 3 contacts bearing two-seven-zero, closing slowly.\x1b[0m",
    };
    return lines;
}

void BM_trigger_line_100(benchmark::State& state) {
    null_port port;
    scripting_core core(port, nullptr);
    add_triggers(core);
    const auto& lines = sample_lines();
    size_t i = 0;
    // A second passes between lines, so neither the send limit nor the loop guard switches anything
    // off and every line costs what it costs in play.
    velk_test_clock_set_ms(1000000);
    for (auto _ : state) {
        velk_test_clock_advance_ms(1000);
        const received_line line = received_line::from_raw(lines[i++ % lines.size()]);
        script_line_result result = core.process_line(line);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    velk_test_clock_release();
}
BENCHMARK(BM_trigger_line_100)->Repetitions(5)->ReportAggregatesOnly(true);

// The busy player's automation of the 10 MB burst figure (bench/app/README.md section 9, the same set
// as bench_app_burst's load_triggers) over the burst's lines: 100 regular-expression triggers, 20 Lua
// ones; on every line a few run their expression and about six fire (highlights, Lua counts, a gag).
void add_burst_triggers(scripting_core& core) {
    std::string error;
    for (int i = 0; i < 100; ++i) {
        trigger_options options;
        if (i < 50) {
            options.send = "flee";
            core.triggers.add("^(\\w+) attacks you with (?:a|an|the) weapon " + std::to_string(i), options,
                              &error);
        } else if (i < 90) {
            options.highlight = "yellow";
            core.triggers.add("\\bdistress beacon (\\d+) from " + std::to_string(i) + "\\b", options, &error);
        } else if (i < 95) {
            options.highlight = i % 2 ? "red" : "#00ffff";
            core.triggers.add(i == 90 ? "Starwind" : "cargo line \\d+" + std::to_string(i - 91) + " of",
                              options, &error);
        } else {
            options.gag = i == 95;
            core.triggers.add(
                i == 95 ? "^Sector 13: .* line \\d+7 of" : "manifest" + std::string(i - 96, 'x') + "$",
                options, &error);
        }
    }
    core.run_lua(
        "qv_counted = 0\n"
        "for i = 1, 20 do\n"
        "  local pattern = i <= 15 and ('^Captain (\\\\w+) of ' .. i .. ' says') or ('cargo line (\\\\d+)' "
        ".. i - 16)\n"
        "  qv.trigger(pattern, function(m) qv_counted = qv_counted + #m[1] end)\n"
        "end\n");
}

void BM_burst_line_120(benchmark::State& state) {
    null_port port;
    scripting_core core(port, nullptr);
    core.set_character("", "");  // starts the Lua state, with no files
    add_burst_triggers(core);
    if (core.triggers.all().size() != 120) {
        state.SkipWithError("the burst's triggers did not all load");
        return;
    }
    uint64_t n = 0;
    velk_test_clock_set_ms(1000000);
    for (auto _ : state) {
        velk_test_clock_advance_ms(1000);  // as in BM_trigger_line_100: no loop guard switches off
        const std::string raw =
            "\x1b[1m\x1b[3" + std::to_string(n % 7 + 1) + "mSector " + std::to_string(n % 977) +
            ": \x1b[0mthe freighter Starwind reports cargo line " + std::to_string(n) + " of the manifest";
        ++n;
        const received_line line = received_line::from_raw(raw);
        script_line_result result = core.process_line(line);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    velk_test_clock_release();
}
BENCHMARK(BM_burst_line_120)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor: stripping the colour codes alone.
void BM_strip_colours_only(benchmark::State& state) {
    const auto& lines = sample_lines();
    size_t i = 0;
    for (auto _ : state) {
        received_line line = received_line::from_raw(lines[i++ % lines.size()]);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_strip_colours_only);

}  // namespace
