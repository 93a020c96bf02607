// Figures of the game model, each beside a baseline measured in the same run:
// - reading every cell of a 1920 x 1080 star map (one pixel per light-year) through the sector cache,
//   beside a plain walk of the same number of words;
// - body lookup by location text among 10,000 bodies, beside std::unordered_map<std::string, ...>;
// - applying one "int_scan_data" of 256 sectors, beside parsing it;
// - building a globe from the reference server's template mesh, beside copying the template;
// - heap bytes per held sector and per body (glibc's count of bytes in use), beside their raw data.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client_rpc/proto/qvclient_body_messages.pb.h"
#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/log.h"
#include "game/body_cache.h"
#include "game/game_server_port.h"
#include "game/sector_cache.h"
#include "server/globe_mesh.h"
#include "server/star_system.h"

namespace {

constexpr int map_width = 1920, map_height = 1080;

// Reports that play is on and accepts every packet without sending anything. This lets the caches
// run in a benchmark with no server.
class quiet_port : public game_server_port {
  public:
    bool is_playing() const override { return true; }
    bool send_game_packet(const char*, const google::protobuf::MessageLite&) override { return true; }
};

// Builds columns x rows sectors spaced 16 apart on x and y, all at z = 1, each with 256 cells. For
// example, first_x 0 with 16 columns gives x = 0, 16, ..., 240. Cell k holds k * 2654435761
// truncated to 32 bits, the same words the plain-array baseline sums.
qvclient_rpc::interstellar_scanner_data sectors_message(int first_x, int first_y, int columns, int rows) {
    qvclient_rpc::interstellar_scanner_data message;
    for (int row = 0; row < rows; row++)
        for (int column = 0; column < columns; column++) {
            auto* sector = message.add_sectors();
            sector->set_x(first_x + 16 * column);
            sector->set_y(first_y + 16 * row);
            sector->set_z(1);
            for (int k = 0; k < 256; k++) sector->add_cells(static_cast<uint32_t>(k * 2654435761u));
        }
    return message;
}

// The whole map held, as after the star map's first repaints; the map starts off the sector grid.
struct star_map_fixture {
    quiet_port port;
    sector_cache cache{&port};
    // The corner is off the grid on purpose. left & ~15 rounds down to -976 and top & ~15 rounds
    // down to -544. Then 1920/16 + 2 = 122 columns reach x = 976 and 1080/16 + 2 = 69 rows reach y
    // = 560. That covers the read ranges, which end at 955 and 539.
    int left = -965, top = -541;
    star_map_fixture() {
        cache.apply_int_scan_data(
            sectors_message(left & ~15, top & ~15, map_width / 16 + 2, map_height / 16 + 2));
    }
};

void BM_star_map_rows_through_sector_cache(benchmark::State& state) {
    log_level = 0;
    star_map_fixture map;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int y = map.top; y < map.top + map_height; y++)
            for (int x = map.left; x < map.left + map_width; x++) sum += map.cache.get_sector_cell(x, y, 1);
        benchmark::DoNotOptimize(sum);
    }
    // After the reads, a nonzero pending count is treated as a read that found no held sector.
    // That would make the timing meaningless, so the run is marked as an error.
    if (map.cache.pending_count() != 0)
        state.SkipWithError("a cell was missing");
    state.counters["cells"] = map_width * map_height;
    // An iteration-invariant rate is cells x iterations divided by elapsed time. kInvert turns
    // that rate into time per cell.
    state.counters["ns_per_cell"] =
        benchmark::Counter(static_cast<double>(map_width) * map_height,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_star_map_rows_through_sector_cache)->Unit(benchmark::kMillisecond);

void BM_star_map_rows_through_sector_row_reads(benchmark::State& state) {
    log_level = 0;
    star_map_fixture map;
    std::vector<uint32_t> row(map_width);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int y = map.top; y < map.top + map_height; y++) {
            // Fills all 1920 words of one map row in a single call, instead of one call per cell.
            map.cache.get_sector_row(map.left, y, 1, map_width, row.data());
            for (uint32_t word : row) sum += word;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cells"] = map_width * map_height;
}
BENCHMARK(BM_star_map_rows_through_sector_row_reads)->Unit(benchmark::kMillisecond);

void BM_star_map_columns_through_sector_cache(benchmark::State& state) {
    log_level = 0;
    star_map_fixture map;
    for (auto _ : state) {
        uint32_t sum = 0;
        // Column order crosses into a new sector every 16 rows and jumps a whole row each read.
        // This measures how access order affects the cache.
        for (int x = map.left; x < map.left + map_width; x++)
            for (int y = map.top; y < map.top + map_height; y++) sum += map.cache.get_sector_cell(x, y, 1);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cells"] = map_width * map_height;
}
BENCHMARK(BM_star_map_columns_through_sector_cache)->Unit(benchmark::kMillisecond);

void BM_star_map_plain_array_baseline(benchmark::State& state) {
    std::vector<uint32_t> words(static_cast<size_t>(map_width) * map_height);
    // Uses the same word formula as the sector cells, but in one contiguous array with no cache
    // between.
    for (size_t i = 0; i < words.size(); i++) words[i] = static_cast<uint32_t>(i * 2654435761u);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int y = 0; y < map_height; y++)
            for (int x = 0; x < map_width; x++) sum += words[static_cast<size_t>(y) * map_width + x];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cells"] = map_width * map_height;
}
BENCHMARK(BM_star_map_plain_array_baseline)->Unit(benchmark::kMillisecond);

// 10,000 bodies spread over 500 systems of 20 bodies, as their location texts.
std::vector<std::string> body_keys() {
    std::vector<std::string> keys;
    for (int system = 0; system < 500; system++)
        for (int orbit = 0; orbit < 20; orbit++) {
            // Builds a key as "u1 <system % 64> <system / 64 * 7>", followed for orbit > 0 by
            // "<(orbit + 3) / 4>" and, when orbit % 4 is nonzero, "<orbit % 4>". For system 70:
            // orbit 0 gives "u1 6 7", orbit 4 gives "u1 6 7 1" and orbit 6 gives "u1 6 7 2 2". All
            // 10,000 keys differ, which the count check relies on.
            std::string key = "u1 " + std::to_string(system % 64) + " " + std::to_string(system / 64 * 7);
            if (orbit > 0)
                key += " " + std::to_string((orbit + 3) / 4) +
                       (orbit % 4 ? " " + std::to_string(orbit % 4) : "");
            keys.push_back(key);
        }
    return keys;
}

void BM_body_lookup_in_body_cache(benchmark::State& state) {
    log_level = 0;
    quiet_port port;
    universe_body_cache cache(&port);
    std::vector<std::string> keys = body_keys();
    qvclient_rpc::system_scanner_body_data message;
    for (size_t i = 0; i < keys.size(); i++) {
        message.add_bodies()->set_body_locator_string(keys[i]);
        // Applies the bodies in batches of 1000. The i + 1 == size test flushes a final partial
        // batch. With 10,000 keys there are exactly 10 full batches.
        if (message.bodies_size() == 1000 || i + 1 == keys.size()) {
            cache.apply_star_system_data(message);
            message.Clear();
        }
    }
    if (cache.count() != 10000)
        state.SkipWithError("bodies missing");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.find(keys[i].c_str()));
        // 7919 shares no factor with 10,000, so this stride visits every key once before repeating
        // while jumping across the table between lookups.
        i = (i + 7919) % keys.size();
    }
}
BENCHMARK(BM_body_lookup_in_body_cache);

void BM_body_lookup_unordered_map_baseline(benchmark::State& state) {
    std::vector<std::string> keys = body_keys();
    std::vector<std::unique_ptr<Body>> bodies;
    std::unordered_map<std::string, Body*> map;
    for (const std::string& key : keys) {
        bodies.push_back(std::make_unique<Body>());
        map.emplace(key, bodies.back().get());
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i].c_str()));  // from a C text, as the cache is asked
        i = (i + 7919) % keys.size();
    }
}
BENCHMARK(BM_body_lookup_unordered_map_baseline);

void BM_apply_int_scan_data_256_new_sectors(benchmark::State& state) {
    log_level = 0;
    quiet_port port;
    sector_cache cache(&port);
    const auto message = sectors_message(0, 0, 16, 16);
    for (auto _ : state) {
        // Clearing is kept out of the timing, so each timed apply inserts 256 sectors into an
        // empty cache.
        state.PauseTiming();
        cache.clear();
        state.ResumeTiming();
        cache.apply_int_scan_data(message);
    }
}
BENCHMARK(BM_apply_int_scan_data_256_new_sectors)->Unit(benchmark::kMicrosecond);

void BM_apply_int_scan_data_256_held_sectors(benchmark::State& state) {
    log_level = 0;
    quiet_port port;
    sector_cache cache(&port);
    const auto message = sectors_message(0, 0, 16, 16);
    // One untimed apply first, so every timed apply finds all 256 sectors already held.
    cache.apply_int_scan_data(message);
    for (auto _ : state) cache.apply_int_scan_data(message);
}
BENCHMARK(BM_apply_int_scan_data_256_held_sectors)->Unit(benchmark::kMicrosecond);

void BM_parse_int_scan_data_256_baseline(benchmark::State& state) {
    const std::string bytes = sectors_message(0, 0, 16, 16).SerializeAsString();
    qvclient_rpc::interstellar_scanner_data message;
    // Parses the same 256 sectors into one reused message object, the floor for decoding the data
    // before any cache work.
    for (auto _ : state) benchmark::DoNotOptimize(message.ParseFromString(bytes));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_parse_int_scan_data_256_baseline)->Unit(benchmark::kMicrosecond);

// The server's template mesh and the surface it sends for the third planet of the home system.
struct globe_fixture {
    quiet_port port;
    universe_body_cache cache{&port};
    Body* body = nullptr;
    globe_fixture() {
        globe_mesh mesh = make_icosphere(3);
        qvclient_rpc::gl_mesh mesh_message;
        fill_mesh_message(mesh, &mesh_message);
        // The cache gets the template mesh, then the home system's bodies, then the surface of the
        // body at path {3}. The fixture then looks that body up by its location text.
        cache.apply_planet_gl_mesh(mesh_message);
        star_system home(4103, 1, 8, 8, 5);
        qvclient_rpc::system_scanner_body_data bodies;
        home.fill_message(&bodies);
        cache.apply_star_system_data(bodies);
        const system_body* planet = home.find(std::vector<int>{3});
        qvclient_rpc::planet_surface_data surface;
        // Uses the same first argument as the star_system above and the same template mesh the
        // cache received.
        fill_surface_message(4103, mesh, *planet, &surface);
        cache.apply_planet_surface_data(surface);
        body = cache.find(planet->location.c_str());
    }
};

void BM_build_globe_from_server_template(benchmark::State& state) {
    log_level = 0;
    globe_fixture fixture;
    // One untimed build checks that a globe can be made at all, so a failure is reported rather
    // than timed.
    if (!fixture.cache.get_globe(fixture.body)) {
        state.SkipWithError("no globe");
        return;
    }
    for (auto _ : state) {
        // Drops first so each timed get_globe starts with no globe held for the body.
        fixture.cache.drop_globe(fixture.body);
        benchmark::DoNotOptimize(fixture.cache.get_globe(fixture.body));
    }
    state.counters["vertices"] = fixture.cache.globe_template()->vertex_count();
    state.counters["triangles"] =
        static_cast<double>(fixture.cache.globe_template()->layers()[0].triangles.size());
}
BENCHMARK(BM_build_globe_from_server_template)->Unit(benchmark::kMicrosecond);

void BM_copy_template_baseline(benchmark::State& state) {
    log_level = 0;
    globe_fixture fixture;
    for (auto _ : state) {
        // A full copy of the template. Reading vertex 0 keeps the copy from being optimized away.
        gl_mesh copy(*fixture.cache.globe_template());
        benchmark::DoNotOptimize(copy.get_vertex(0));
    }
}
BENCHMARK(BM_copy_template_baseline)->Unit(benchmark::kMicrosecond);

// glibc's uordblks is the total bytes in allocated chunks. The heap figures are differences of
// this value.
size_t heap_in_use() {
    return mallinfo2().uordblks;
}

void BM_memory_per_held_sector(benchmark::State& state) {
    log_level = 0;
    const int sectors = 8192;
    // 8192 sectors as 128 columns x 64 rows.
    const auto message = sectors_message(0, 0, 128, sectors / 128);
    double per_sector = 0;
    for (auto _ : state) {
        quiet_port port;
        size_t before = heap_in_use();
        auto cache = std::make_unique<sector_cache>(&port);
        cache->apply_int_scan_data(message);
        // The previous iteration's cache is freed at scope end, before the next "before" reading.
        // The difference therefore covers one cache and its 8192 sectors. For example, a growth of
        // 10,485,760 bytes gives 1280 bytes per sector.
        per_sector = static_cast<double>(heap_in_use() - before) / sectors;
    }
    state.counters["bytes_per_sector"] = per_sector;
    // 256 cells x 4 bytes = 1024 bytes, the sector's data with no overhead.
    state.counters["raw_cell_bytes"] = 256 * sizeof(uint32_t);
}
// Each iteration builds a whole cache, so three fixed iterations are enough for a stable figure.
BENCHMARK(BM_memory_per_held_sector)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_memory_per_body(benchmark::State& state) {
    log_level = 0;
    const std::vector<std::string> keys = body_keys();
    qvclient_rpc::system_scanner_body_data message;
    // Full body messages are built once, outside the measured window.
    for (const std::string& key : keys) star_system::fill_body(system_body{key}, message.add_bodies());
    double per_body = 0;
    for (auto _ : state) {
        quiet_port port;
        size_t before = heap_in_use();
        auto cache = std::make_unique<universe_body_cache>(&port);
        // Feeds the bodies in parts of 1000, as the lookup benchmark does. Each part is destroyed
        // at the end of its loop pass, so only the cache's growth remains at the final reading.
        for (int first = 0; first < message.bodies_size(); first += 1000) {
            qvclient_rpc::system_scanner_body_data part;
            for (int i = first; i < first + 1000 && i < message.bodies_size(); i++)
                *part.add_bodies() = message.bodies(i);
            cache->apply_star_system_data(part);
        }
        per_body = static_cast<double>(heap_in_use() - before) / static_cast<double>(keys.size());
    }
    state.counters["bytes_per_body"] = per_body;
    // Shown beside the measured bytes to separate the Body object itself from the rest of its heap
    // cost.
    state.counters["sizeof_Body"] = sizeof(Body);
}
BENCHMARK(BM_memory_per_body)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
