// Updater wall time for a 200-file, 20 MB soundpack served by nginx on loopback: the first run
// (everything fetched) and an up-to-date run (only the list fetched and the local sizes checked).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>

#include "foundation/log.h"
#include "tests/updater/test_servers.h"
#include "updater/velk_soundpack_updater.h"

namespace {

// Holds the served tree: a temporary root holding 200 files under soundpack/ plus their gzipped
// list, and an nginx server over that root, which is started only after every file exists.
struct served_pack {
    temp_folder root;
    std::unique_ptr<nginx_server> nginx;

    served_pack() {
        std::string list;
        for (int i = 0; i < 200; ++i) {
            // i % 10 spreads the files over ten folders, e.g. i = 23 gives "set3/sound23.ogg".
            std::string name = "set" + std::to_string(i % 10) + "/sound" + std::to_string(i) + ".ogg";
            // Each file is 100000 bytes of one letter, so 200 files make the 20,000,000 bytes
            // behind the "MB" counter.
            std::string data(100000, static_cast<char>('a' + i % 26));
            write_file(root.path() + "/soundpack/" + name, data);
            char hash[65];
            // The hash field is i + 1 as 64 zero-padded hex digits, so each list line carries a
            // distinct value without hashing the data.
            std::snprintf(hash, sizeof hash, "%064x", i + 1);
            list += std::string(hash) + " " + std::to_string(data.size()) + " " + name + "\n";
        }
        gzFile out = gzopen((root.path() + "/soundpack/file_manifest_audio.txt.gz").c_str(), "wb");
        gzwrite(out, list.data(), static_cast<unsigned>(list.size()));
        gzclose(out);
        nginx = std::make_unique<nginx_server>(root.path());
    }
};

// Uses a fresh updater on each call and returns what run_once reports.
bool run_update(const served_pack& pack, const std::string& local) {
    velk_soundpack_updater updater;
    updater.set_local_soundpack_path(local.c_str());
    updater.set_remote_host_parameters(pack.nginx->host().c_str(), "soundpack", "file_manifest_audio.txt.gz");
    return updater.run_once();
}

void BM_updater_first_run(benchmark::State& state) {
    log_level = 0;
    served_pack pack;
    if (!pack.nginx->started()) {
        state.SkipWithError("nginx did not start");
        return;
    }
    for (auto _ : state) {
        // The fresh, empty local folder is made outside the timed region, and it forces every file
        // to be fetched.
        state.PauseTiming();
        temp_folder local;
        state.ResumeTiming();
        if (!run_update(pack, local.path() + "/soundpack")) {
            state.SkipWithError("update failed");
            break;
        }
    }
    state.counters["MB"] = 20;
}
BENCHMARK(BM_updater_first_run)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_updater_up_to_date_run(benchmark::State& state) {
    log_level = 0;
    served_pack pack;
    // The local folder outlives the loop: the untimed first run fills it, so each timed run finds
    // every file already present.
    temp_folder local;
    if (!pack.nginx->started() || !run_update(pack, local.path() + "/soundpack")) {
        state.SkipWithError("nginx or the first run failed");
        return;
    }
    for (auto _ : state) {
        if (!run_update(pack, local.path() + "/soundpack")) {
            state.SkipWithError("update failed");
            break;
        }
    }
}
BENCHMARK(BM_updater_up_to_date_run)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
