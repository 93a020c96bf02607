// Store, find and remove of 1,000,000 entries in the framework's hash containers, each beside
// std::unordered_map on the same keys. Finds and removes visit the keys in a shuffled order so that
// neither side profits from insertion order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/velk_3d_coord_hash_table.h"
#include "foundation/velk_void_pointer_container.h"
#include "foundation/velk_void_pointer_intmap.h"
#include "foundation/velk_void_pointer_map.h"

namespace {

// Each container holds 1,000,000 entries, and every benchmark touches each entry once per
// iteration.
constexpr int entries = 1000000;

struct coord {
    int32_t x, y, z;
    bool operator==(const coord& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Folds y and then z into the running hash. Because h is shifted before each fold, the order of
// the fields affects the result.
struct coord_hash {
    size_t operator()(const coord& c) const {
        size_t h = std::hash<int32_t>()(c.x);
        h ^= std::hash<int32_t>()(c.y) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h ^= std::hash<int32_t>()(c.z) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

// objects is sized once in the constructor and never grows, so the addresses stored in pointers
// stay valid for the whole run.
struct key_sets {
    std::vector<std::array<char, 32>> objects;  // heap-like objects 32 bytes apart
    std::vector<void*> pointers;
    std::vector<std::string> texts;
    std::vector<int32_t> ints;
    std::vector<coord> coords;
    std::vector<int> order;  // shuffled visiting order

    key_sets() : objects(entries) {
        // The fixed seed gives the same shuffled order on every run, so results can be compared.
        std::mt19937 random(1234);
        for (int i = 0; i < entries; i++) {
            pointers.push_back(&objects[static_cast<size_t>(i)]);
            // Location-like texts, as the game model keys its bodies.
            char text[48];
            // For example, i = 0 gives "u0 0 1" and i = 998 gives "u1 1 1". Since 997 × 1013 =
            // 1,009,961 exceeds the entry count, the last field is 1 for every key. The first two
            // fields still make each text distinct.
            snprintf(text, sizeof text, "u%d %d %d", i % 997, (i / 997) % 1013, i / (997 * 1013) + 1);
            texts.emplace_back(text);
            // The multiplier is odd, so i times it modulo 2^32 is one-to-one and all 1,000,000
            // keys differ, spread over the whole range.
            ints.push_back(static_cast<int32_t>(i * 2654435761u));
            // This forms a 1000 × 1000 grid spaced 16 apart, from −8000 to 7984 on each axis, with
            // z cycling 0, 1, 2. For example, i = 1001 gives (−7984, −7984, 2). Each x, y pair is
            // unique.
            coords.push_back(coord{(i % 1000) * 16 - 8000, (i / 1000) * 16 - 8000, i % 3});
            order.push_back(i);
        }
        std::shuffle(order.begin(), order.end(), random);
    }
};

// Built on the first call and never freed. Its cost therefore lands on whichever benchmark calls
// it first unless that happens outside timing.
const key_sets& keys() {
    static key_sets* all = new key_sets();
    return *all;
}

// The value stored for key i is the address of object i. For pointer_kind this is the same address
// as the key.
void* value_of(int i) {
    return const_cast<std::array<char, 32>*>(&keys().objects[static_cast<size_t>(i)]);
}

// Per container kind: how to store, find and remove key i in the velk container and in the std map.
struct pointer_kind {
    using velk = velk_void_pointer_container;
    using std_map = std::unordered_map<const void*, void*>;
    // The same overloaded names on each kind let one template drive both containers. The velk
    // finds return the stored pointer; the std finds return an iterator.
    static bool store(velk& c, int i) { return c.store(keys().pointers[static_cast<size_t>(i)]); }
    static void* find(const velk& c, int i) { return c.find(keys().pointers[static_cast<size_t>(i)]); }
    static void* remove(velk& c, int i) { return c.remove(keys().pointers[static_cast<size_t>(i)]); }
    static void store(std_map& m, int i) { m.emplace(keys().pointers[static_cast<size_t>(i)], value_of(i)); }
    static auto find(const std_map& m, int i) { return m.find(keys().pointers[static_cast<size_t>(i)]); }
    static size_t remove(std_map& m, int i) { return m.erase(keys().pointers[static_cast<size_t>(i)]); }
};

struct text_kind {
    using velk = velk_void_pointer_map;
    using std_map = std::unordered_map<std::string, void*>;
    static bool store(velk& c, int i) {
        return c.store(value_of(i), keys().texts[static_cast<size_t>(i)].c_str());
    }
    static void* find(const velk& c, int i) { return c.find(keys().texts[static_cast<size_t>(i)].c_str()); }
    static void* remove(velk& c, int i) { return c.remove(keys().texts[static_cast<size_t>(i)].c_str()); }
    static void store(std_map& m, int i) { m.emplace(keys().texts[static_cast<size_t>(i)], value_of(i)); }
    static auto find(const std_map& m, int i) { return m.find(keys().texts[static_cast<size_t>(i)]); }
    static size_t remove(std_map& m, int i) { return m.erase(keys().texts[static_cast<size_t>(i)]); }
};

struct int_kind {
    using velk = velk_void_pointer_intmap;
    using std_map = std::unordered_map<int32_t, void*>;
    static bool store(velk& c, int i) { return c.store(value_of(i), keys().ints[static_cast<size_t>(i)]); }
    static void* find(const velk& c, int i) { return c.find(keys().ints[static_cast<size_t>(i)]); }
    static void* remove(velk& c, int i) { return c.remove(keys().ints[static_cast<size_t>(i)]); }
    static void store(std_map& m, int i) { m.emplace(keys().ints[static_cast<size_t>(i)], value_of(i)); }
    static auto find(const std_map& m, int i) { return m.find(keys().ints[static_cast<size_t>(i)]); }
    static size_t remove(std_map& m, int i) { return m.erase(keys().ints[static_cast<size_t>(i)]); }
};

// Uses the coordinate table's base type directly as the container under test.
struct coord_kind {
    using velk = velk_3d_coord_hash_table_base;
    using std_map = std::unordered_map<coord, void*, coord_hash>;
    static const coord& at(int i) { return keys().coords[static_cast<size_t>(i)]; }
    static bool store(velk& c, int i) { return c.store(value_of(i), at(i).x, at(i).y, at(i).z); }
    static void* find(const velk& c, int i) { return c.find(at(i).x, at(i).y, at(i).z); }
    static void* remove(velk& c, int i) { return c.remove(at(i).x, at(i).y, at(i).z); }
    static void store(std_map& m, int i) { m.emplace(at(i), value_of(i)); }
    static auto find(const std_map& m, int i) { return m.find(at(i)); }
    static size_t remove(std_map& m, int i) { return m.erase(at(i)); }
};

// Stores keys in index order; only finds and removes use the shuffled order.
template <class Kind, class Container>
void fill(Container& c) {
    for (int i = 0; i < entries; i++) Kind::store(c, i);
}

template <class Kind, class Container>
void bm_store(benchmark::State& state) {
    // Builds the shared keys before the timed loop, so their construction is not counted as store
    // time.
    keys();
    for (auto _ : state) {
        Container* c = new Container();
        fill<Kind>(*c);
        // Each iteration times building a fresh container. Deletion is excluded by pausing the
        // timer around it.
        benchmark::DoNotOptimize(c);
        state.PauseTiming();
        delete c;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

template <class Kind, class Container>
void bm_find(benchmark::State& state) {
    // The container is filled once, before the timed loop, and each iteration looks up every key
    // in shuffled order.
    Container c;
    fill<Kind>(c);
    const std::vector<int>& order = keys().order;
    for (auto _ : state) {
        for (int i : order) benchmark::DoNotOptimize(Kind::find(c, i));
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

template <class Kind, class Container>
void bm_remove(benchmark::State& state) {
    const std::vector<int>& order = keys().order;
    for (auto _ : state) {
        // Every iteration needs a full container, so the rebuild runs with timing paused. Only the
        // removals, which empty it, are measured.
        state.PauseTiming();
        Container* c = new Container();
        fill<Kind>(*c);
        state.ResumeTiming();
        for (int i : order) benchmark::DoNotOptimize(Kind::remove(*c, i));
        state.PauseTiming();
        delete c;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

// Registers six benchmarks per kind: store, find and remove, for both velk and std. They carry
// names such as find/int_kind/velk and report in milliseconds.
#define CONTAINER_BENCHMARKS(kind)                     \
    BENCHMARK_TEMPLATE(bm_store, kind, kind::velk)     \
        ->Name("store/" #kind "/velk")                 \
        ->Unit(benchmark::kMillisecond);               \
    BENCHMARK_TEMPLATE(bm_store, kind, kind::std_map)  \
        ->Name("store/" #kind "/std")                  \
        ->Unit(benchmark::kMillisecond);               \
    BENCHMARK_TEMPLATE(bm_find, kind, kind::velk)      \
        ->Name("find/" #kind "/velk")                  \
        ->Unit(benchmark::kMillisecond);               \
    BENCHMARK_TEMPLATE(bm_find, kind, kind::std_map)   \
        ->Name("find/" #kind "/std")                   \
        ->Unit(benchmark::kMillisecond);               \
    BENCHMARK_TEMPLATE(bm_remove, kind, kind::velk)    \
        ->Name("remove/" #kind "/velk")                \
        ->Unit(benchmark::kMillisecond);               \
    BENCHMARK_TEMPLATE(bm_remove, kind, kind::std_map) \
        ->Name("remove/" #kind "/std")                 \
        ->Unit(benchmark::kMillisecond)

CONTAINER_BENCHMARKS(pointer_kind);
CONTAINER_BENCHMARKS(text_kind);
CONTAINER_BENCHMARKS(int_kind);
CONTAINER_BENCHMARKS(coord_kind);

}  // namespace
