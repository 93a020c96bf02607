// The star map for a 1600 x 1000 display with every sector held: rendering the grid image anew at
// 1, 5, 20 and 60 pixels per light-year beside filling a bitmap of the same size with one colour,
// and a paint without a new render (blit, ships, overlays, the text box's text) beside the bare blit.

#include <benchmark/benchmark.h>

#include "bench/displays/star_map_bench_world.h"
#include "displays/star_map_image.h"
#include "displays/star_map_view.h"
#include "foundation/log.h"
#include "widgets/core/velk_bitmap.h"

namespace {

constexpr int display_width = 1600, display_height = 1000;

game_model& world() {
    static bench_port port;
    static game_model* model = [] {
        auto* m = new game_model(&port);
        fill_bench_world(*m, 832, 528);  // the 1603 x 1003 cells at one pixel, and their border
        qvclient_rpc::ship_data_list ships;
        for (int i = 1; i <= 20; i++) {
            auto* s = ships.add_ships();
            s->set_ship_id(i);
            s->set_location_type(i % 2 ? 1 : 4);
            s->set_universe(1);
            s->set_heading(i * 17);
            s->set_interstellar_x(-20 + i * 2.1);
            s->set_interstellar_y(-10 + i * 1.3);
        }
        m->ships.apply_ship_list(ships);
        qvclient_rpc::control_context_data control;
        control.set_ship_index(1);
        m->crew.apply_control_change(control, m->ships);
        return m;
    }();
    return *model;
}

void BM_star_map_render(benchmark::State& state) {
    log_level = 0;
    const int d = int(state.range(0));
    game_model& model = world();
    star_map_image image;
    image.get(model, 0.5, 0.5, 1, display_width, display_height, d);
    for (auto _ : state) {
        image.drop();
        benchmark::DoNotOptimize(image.get(model, 0.5, 0.5, 1, display_width, display_height, d));
    }
    state.counters["image_w"] = image.bitmap().width();
    state.counters["image_h"] = image.bitmap().height();
}
BENCHMARK(BM_star_map_render)->Arg(1)->Arg(5)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

// The same render right after sector data arrived: at one pixel per light-year the image keeps each
// sector's pixels while the cells stay the same (a drag), and works them all out again here.
void BM_star_map_render_after_new_cells(benchmark::State& state) {
    log_level = 0;
    const int d = int(state.range(0));
    game_model& model = world();
    star_map_image image;
    image.get(model, 0.5, 0.5, 1, display_width, display_height, d);
    const qvclient_rpc::interstellar_scanner_data nothing_new;
    for (auto _ : state) {
        model.sectors.apply_int_scan_data(nothing_new);
        image.drop();
        benchmark::DoNotOptimize(image.get(model, 0.5, 0.5, 1, display_width, display_height, d));
    }
}
BENCHMARK(BM_star_map_render_after_new_cells)->Arg(1)->Unit(benchmark::kMillisecond);

// Baseline: one colour into a bitmap of the image's size at that scale.
void BM_star_map_render_baseline_fill(benchmark::State& state) {
    const int d = int(state.range(0));
    velk_bitmap bitmap(d * (display_width / d + 3), d * (display_height / d + 3));
    for (auto _ : state) {
        bitmap.Clear(velk_color(64, 0, 64));
        benchmark::DoNotOptimize(bitmap.row(0));
    }
}
BENCHMARK(BM_star_map_render_baseline_fill)->Arg(1)->Arg(5)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

// The paint of a display whose image needs no new render: blit, twenty ships (ten as glyphs), the
// selection, the hover brackets and the text box's lines.
void BM_star_map_paint_cached(benchmark::State& state) {
    log_level = 0;
    const int d = int(state.range(0));
    game_model& model = world();
    bench_port port;
    star_map_view view(model, &port, false, d);
    view.set_pixels_per_ly(d);
    view.set_center(0.5, 0.5, 1);
    view.mouse_event({}, display_width, display_height, false);
    star_map_mouse click;
    click.x = 700;
    click.y = 400;
    click.left_press = true;
    view.mouse_event(click, display_width, display_height, false);
    click.left_press = false;
    click.left_release = true;
    view.mouse_event(click, display_width, display_height, false);
    velk_bitmap bitmap(display_width, display_height);
    view.paint(bitmap, true);
    const int renders = view.image().render_count();
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.text_box_text(display_width, display_height));
        view.paint(bitmap, true);
    }
    if (view.image().render_count() != renders)
        state.SkipWithError("the paint rendered the image anew");
}
BENCHMARK(BM_star_map_paint_cached)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_star_map_paint_baseline_blit(benchmark::State& state) {
    velk_bitmap image(display_width + 60, display_height + 60), bitmap(display_width, display_height);
    for (auto _ : state) {
        bitmap.DrawBitmapIgnoreAlpha(image, -30, -30);
        benchmark::DoNotOptimize(bitmap.row(0));
    }
}
BENCHMARK(BM_star_map_paint_baseline_blit)->Unit(benchmark::kMicrosecond);

}  // namespace
