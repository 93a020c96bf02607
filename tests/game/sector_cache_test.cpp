/*
 * Tests a cache of 16 by 16 sector cells filled from interstellar scanner messages, and a cache of
 * flux links. Data arrives through apply_int_scan_data. A cell or row read that misses queues that
 * sector. A timed event then sends queued sectors in int_scan_req batches of at most 256, at most
 * one batch per 100 ms, and only while the port reports that the player is playing. A bounded
 * cache uses the views registered on it to choose what to evict and what never to request. The
 * fixture's port records each sent packet, and run_events or advance drive the event queue.
 */
#include "game/sector_cache.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "game/flux_cache.h"
#include "tests/game/game_test_support.h"

namespace {

// Each test gets a fresh cache of default size on the fixture's port. Test cells encode their
// position inside the sector, so a read shows exactly which cell it hit.
class sector_cache_test : public game_fixture {
  protected:
    // A sector whose cell at (rx, ry) holds 1000 * rx + ry, sent in wire order (y * 16 + x).
    static void add_sector(qvclient_rpc::interstellar_scanner_data* message, int x, int y, int z,
                           int cells = 256) {
        auto* sector = message->add_sectors();
        sector->set_x(x);
        sector->set_y(y);
        sector->set_z(z);
        // Worked example: k = 35 is rx 3, ry 2 and holds 3002. The % 16 on k / 16 keeps values in
        // range when a test sends more than 256 cells.
        for (int k = 0; k < cells; k++)
            sector->add_cells(static_cast<uint32_t>(1000 * (k % 16) + (k / 16) % 16));
    }
    // Checks that packet number `packet` is an int_scan_req, decodes it as a scanner message and
    // copies out the list of sectors it asks for.
    std::vector<qvclient_rpc::interstellar_scanner_sector_data> requested(size_t packet) {
        EXPECT_EQ(port.sent.at(packet).name, "int_scan_req");
        auto message = port.sent_as<qvclient_rpc::interstellar_scanner_data>(packet);
        return {message.sectors().begin(), message.sectors().end()};
    }

    // This uses the default capacity, unlike the 16-sector cache of sector_limit_test below.
    sector_cache cache{&port};
};

TEST_F(sector_cache_test, cells_are_read_in_their_sector_and_negative_cells_belong_below) {
    qvclient_rpc::interstellar_scanner_data message;
    // Sector origins are multiples of 16, negative ones included, so x -1 lies in the sector
    // starting at -16, not in the one at 0.
    add_sector(&message, -16, -16, 0);
    add_sector(&message, 32, 16, 2);
    cache.apply_int_scan_data(message);
    struct cell_case {
        int x, y, z;
        uint32_t expected;
    } cases[] = {
        {-1, -1, 0, 15015}, {-16, -16, 0, 0},   {-16, -1, 0, 15},  {-1, -16, 0, 15000},
        {32, 16, 2, 0},     {47, 31, 2, 15015}, {40, 20, 2, 8004}, {40, 20, 1, 0},  // another universe
    };
    // Worked examples: (-1,-1) is rx 15, ry 15 of sector -16, giving 15015. (40,20,2) is rx 8, ry
    // 4 of sector (32,16,2), giving 8004. The same x and y in universe 1 hit no sector and read 0.
    for (const auto& c : cases)
        EXPECT_EQ(cache.get_sector_cell(c.x, c.y, c.z), c.expected) << c.x << "," << c.y;
    // Stored cells keep wire order, so index 15 * 16 + 15 = 255 is the cell at rx 15, ry 15.
    EXPECT_EQ(cache.find_sector(-16, -16, 0)->cells[15 * 16 + 15], 15015u);
}

TEST_F(sector_cache_test, three_hundred_missing_sectors_go_out_as_256_then_44_after_100_ms) {
    // x = 16i + 3 with y 5 falls in sector (16i, 0, 1). Each sector is read twice, and the repeat
    // read adds no second queue entry, so 300 are pending.
    for (int i = 0; i < 300; i++)
        for (int repeat = 0; repeat < 2; repeat++) EXPECT_EQ(cache.get_sector_cell(16 * i + 3, 5, 1), 0u);
    EXPECT_EQ(cache.pending_count(), 300);
    EXPECT_TRUE(port.sent.empty());  // nothing before the event runs
    run_events();
    ASSERT_EQ(port.sent.size(), 1u);
    // A request carries only sector origins, with y 5 rounded down to 0. They appear in the order
    // the sectors were first read and carry no cells.
    auto first = requested(0);
    ASSERT_EQ(first.size(), 256u);
    EXPECT_EQ(first[0].x(), 0);
    EXPECT_EQ(first[0].y(), 0);
    EXPECT_EQ(first[0].z(), 1);
    EXPECT_EQ(first[0].cells_size(), 0);
    EXPECT_EQ(first[255].x(), 16 * 255);
    // The remaining 44 wait until 100 ms after the first batch, so one millisecond short of that
    // sends nothing.
    advance(99);
    EXPECT_EQ(port.sent.size(), 1u);
    advance(1);
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(requested(1).size(), 44u);
    // Once the queue has drained, nothing more goes out. The unanswered sectors stay pending, and
    // reading one does not queue it again.
    advance(1000);
    EXPECT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(cache.get_sector_cell(3, 5, 1), 0u);  // still pending: not asked again
    run_events();
    EXPECT_EQ(port.sent.size(), 2u);
}

TEST_F(sector_cache_test, a_request_just_after_a_full_batch_waits_out_the_100_ms) {
    // 256 distinct sectors fill exactly one batch at t = 0.
    for (int i = 0; i < 256; i++) cache.get_sector_cell(16 * i, 0, 1);
    run_events();
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(requested(0).size(), 256u);
    // A miss at t = 40 waits until t = 100, which is 100 ms after the last batch, not 100 ms after
    // the read.
    advance(40);
    cache.get_sector_cell(0, 160, 1);  // the queue was empty
    run_events();
    EXPECT_EQ(port.sent.size(), 1u);
    advance(59);
    EXPECT_EQ(port.sent.size(), 1u);
    advance(1);
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(requested(1).size(), 1u);
    advance(500);  // long after a batch, a request goes out at once
    cache.get_sector_cell(0, 320, 1);
    run_events();
    EXPECT_EQ(port.sent.size(), 3u);
}

TEST_F(sector_cache_test, nothing_is_requested_unless_playing) {
    // While the port is not playing, a miss returns 0 and queues nothing. Reading again after play
    // starts does send the request.
    port.playing = false;
    EXPECT_EQ(cache.get_sector_cell(1, 1, 1), 0u);
    run_events();
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(cache.pending_count(), 0);
    port.playing = true;
    cache.get_sector_cell(1, 1, 1);
    run_events();
    EXPECT_EQ(port.sent.size(), 1u);
}

TEST_F(sector_cache_test, a_batch_event_after_a_clear_finds_an_empty_queue) {
    // clear empties the queue, so the batch event that was already scheduled sends nothing.
    cache.get_sector_cell(1, 1, 1);
    cache.clear();
    run_events();
    EXPECT_TRUE(port.sent.empty());
    {
        // This cache queues a request and is destroyed before its batch event runs.
        sector_cache short_lived(&port);
        short_lived.get_sector_cell(1, 1, 1);
    }
    run_events();  // the cache is gone; its event must not touch it
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(sector_cache_test, wrong_cell_counts_are_logged_and_never_read_past) {
    qvclient_rpc::interstellar_scanner_data message;
    // The sectors carry 0, 10000 and 17 cells. The first two are logged with their counts, and all
    // three are still stored.
    add_sector(&message, 0, 0, 1, 0);
    add_sector(&message, 16, 0, 1, 10000);
    add_sector(&message, 32, 0, 1, 17);
    cache.apply_int_scan_data(message);
    EXPECT_TRUE(
        log.contains("Error in update_interstellar_scanner_data(), sector 0, 0, 1 had 0 elements.\n"));
    EXPECT_TRUE(
        log.contains("Error in update_interstellar_scanner_data(), sector 16, 0, 1 had 10000 elements.\n"));
    EXPECT_EQ(cache.count(), 3);
    // With zero cells every read gives 0. With 10000 cells only the first 256 are used, so (31,15)
    // is wire index 255, holding 1000 * 15 + 15.
    EXPECT_EQ(cache.get_sector_cell(5, 5, 1), 0u);
    EXPECT_EQ(cache.get_sector_cell(31, 15, 1), 15015u);
    EXPECT_EQ(cache.get_sector_cell(32, 1, 1), 1000u * 0 + 1);  // wire index 16 is x 0, y 1
    EXPECT_EQ(cache.get_sector_cell(33, 1, 1), 0u);             // wire index 17 never arrived
    // All three sectors are present, so none of the reads above queues a request.
    EXPECT_TRUE(port.sent.empty());
}

// A small cache (16 sectors) shows the limits: what lies farthest from every view makes room, what
// was dropped is asked for again when a view reads it, and what cannot be held is not asked for.
class sector_limit_test : public sector_cache_test {
  protected:
    // Corners are cell coordinates. The tests pass x1 = x0 + 31 to cover two sectors across.
    static cache_view_box box(int universe, int x0, int y0, int x1, int y1) {
        cache_view_box b;
        b.space = universe;
        b.x0 = x0, b.y0 = y0, b.x1 = x1, b.y1 = y1;
        return b;
    }
    // Returns the x of each sector origin requested in packet number `packet`, in request order.
    std::vector<int> requested_x(size_t packet) {
        std::vector<int> xs;
        for (const auto& sector : requested(packet)) xs.push_back(sector.x());
        return xs;
    }
    // With a capacity of 16, count() plus pending_count() must stay at or below 16.
    sector_cache small{&port, 16};
};

TEST_F(sector_limit_test, sectors_far_from_every_view_make_room_and_are_asked_for_again_when_seen) {
    qvclient_rpc::interstellar_scanner_data far;
    // Fills the small cache with 16 sectors at x 1600 to 1840, y 1600, all far from the view set
    // below.
    for (int i = 0; i < 16; i++) add_sector(&far, 1600 + 16 * i, 1600, 1);
    small.apply_int_scan_data(far);
    ASSERT_EQ(small.count(), 16);

    // The view covers sectors (0,0), (16,0), (0,16) and (16,16), so reading one cell in each
    // queues four requests.
    small.views().set(this, box(1, 0, 0, 31, 31));
    for (int x : {0, 16})
        for (int y : {0, 16}) EXPECT_EQ(small.get_sector_cell(x + 1, y + 1, 1), 0u);
    run_events();
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(requested(0).size(), 4u);
    qvclient_rpc::interstellar_scanner_data answer;
    for (int x : {0, 16})
        for (int y : {0, 16}) add_sector(&answer, x, y, 1);
    // Storing the four answers evicts the held sectors farthest from the view. The test expects no
    // skip message, x 1840 gone and x 1600 still held.
    small.apply_int_scan_data(answer);
    EXPECT_FALSE(log.contains("new sectors skipped"));
    // (5,7) is rx 5, ry 7 of sector (0,0), and (21,23) is the same spot in sector (16,16), so both
    // read 5007.
    EXPECT_EQ(small.get_sector_cell(5, 7, 1), 5007u);
    EXPECT_EQ(small.get_sector_cell(21, 23, 1), 5007u);
    EXPECT_LE(small.count() + small.pending_count(), 16);
    // The farthest went first.
    EXPECT_EQ(small.find_sector(1600 + 16 * 15, 1600, 1), nullptr);
    EXPECT_NE(small.find_sector(1600, 1600, 1), nullptr);

    // Looking there again asks for it again.
    small.views().set(this, box(1, 1600 + 16 * 15, 1600, 1600 + 16 * 15 + 15, 1615));
    // The view now sits on the evicted sector, so the read misses again. The request goes out once
    // 100 ms have passed since the earlier batch.
    EXPECT_EQ(small.get_sector_cell(1600 + 16 * 15 + 2, 1601, 1), 0u);
    advance(100);
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(requested_x(1), std::vector<int>{1600 + 16 * 15});
}

TEST_F(sector_limit_test, requests_stay_bounded_while_the_view_pans_and_far_ones_are_not_sent) {
    // Each step moves a view two sectors square by 64 cells, so the sectors of earlier views
    // become the farthest. Over 200 steps of four misses, held plus pending must never pass 16.
    for (int step = 0; step < 200; step++) {
        const int x0 = 64 * step;
        small.views().set(this, box(1, x0, 0, x0 + 31, 31));
        for (int x : {0, 16})
            for (int y : {0, 16}) small.get_sector_cell(x0 + x, y, 1);
        ASSERT_LE(small.count() + small.pending_count(), 16) << step;
    }
    EXPECT_LE(small.queued_count(), 16);
    // Only requests near the view's last place go out.
    for (int i = 0; i < 20; i++) advance(100);
    std::vector<int> sent;
    for (size_t k = 0; k < port.sent.size(); k++)
        for (int x : requested_x(k)) sent.push_back(x);
    EXPECT_LE(sent.size(), 16u);
    EXPECT_NE(std::find(sent.begin(), sent.end(), 64 * 199 + 16), sent.end());
}

TEST_F(sector_limit_test, what_cannot_be_held_is_not_asked_for_until_the_views_move) {
    // The view is exactly 16 sectors wide (x 0 to 255), and 16 sectors fill it, so every held
    // sector is in view.
    small.views().set(this, box(1, 0, 0, 16 * 16 - 1, 15));
    qvclient_rpc::interstellar_scanner_data shown;
    for (int i = 0; i < 16; i++) add_sector(&shown, 16 * i, 0, 1);
    small.apply_int_scan_data(shown);
    ASSERT_EQ(small.count(), 16);
    small.views().set(this, box(1, 0, 0, 16 * 17 - 1, 15));  // a wider view: one sector more
    // Holding sector 256 would mean evicting a sector in view, so it is never queued. Five reads
    // over 500 ms send nothing, and the lack of room is logged once.
    for (int repaint = 0; repaint < 5; repaint++) {
        EXPECT_EQ(small.get_sector_cell(16 * 16 + 3, 3, 1), 0u);
        advance(100);
    }
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(small.count(), 16);
    EXPECT_EQ(log.count("no room for more"), 1);
    // A sector nobody asked for finds no room either, and everything shown stays.
    qvclient_rpc::interstellar_scanner_data extra;
    add_sector(&extra, 16 * 16, 0, 1);
    small.apply_int_scan_data(extra);
    EXPECT_EQ(small.find_sector(16 * 16, 0, 1), nullptr);
    EXPECT_NE(small.find_sector(0, 0, 1), nullptr);
}

TEST_F(sector_cache_test, coordinates_at_the_ends_of_the_integer_range) {
    qvclient_rpc::interstellar_scanner_data message;
    // INT_MIN is a multiple of 16, and INT_MAX & ~15 is the last sector origin, so locating
    // sectors at both ends must not overflow.
    add_sector(&message, INT_MIN, INT_MIN, 0);
    add_sector(&message, INT_MAX & ~15, INT_MAX & ~15, 0);
    cache.apply_int_scan_data(message);
    EXPECT_EQ(cache.get_sector_cell(INT_MIN, INT_MIN + 1, 0), 1u);
    // INT_MAX is rx 15, ry 15 of its sector, giving 15015. The next read hits the missing sector
    // (INT_MAX & ~15, INT_MIN), which is then requested.
    EXPECT_EQ(cache.get_sector_cell(INT_MAX, INT_MAX, 0), 15015u);
    EXPECT_EQ(cache.get_sector_cell(INT_MAX, INT_MIN, 0), 0u);
    run_events();
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(requested(0)[0].x(), INT_MAX & ~15);
    EXPECT_EQ(requested(0)[0].y(), INT_MIN);
}

TEST_F(sector_cache_test, a_row_read_gives_what_cell_reads_give_and_asks_for_the_same_sectors) {
    qvclient_rpc::interstellar_scanner_data message;
    add_sector(&message, -16, 16, 1);
    add_sector(&message, 16, 16, 1);
    add_sector(&message, INT_MAX & ~15, 16, 1);
    cache.apply_int_scan_data(message);
    struct row_case {
        int x, y, count;
    } cases[] = {{-20, 21, 60}, {3, 16, 5}, {-16, 31, 16}, {INT_MAX - 20, 20, 40}, {0, 0, 0}};
    // Each row is compared with per-cell reads, and cells past INT_MAX are expected as 0. Example:
    // (-20, 21, 60) spans x -20 to 39, covering sectors -32, -16, 0, 16 and 32. Of these, -32, 0
    // and 32 are missing.
    for (const auto& c : cases) {
        // One extra slot preset to 12345 catches any write past `count`. A count of 0 must leave
        // the buffer untouched.
        std::vector<uint32_t> row(static_cast<size_t>(c.count) + 1, 12345u);
        cache.get_sector_row(c.x, c.y, 1, c.count, row.data());
        for (int i = 0; i < c.count; i++) {
            const int64_t x = static_cast<int64_t>(c.x) + i;
            const uint32_t expected =
                x > INT_MAX ? 0 : cache.get_sector_cell(static_cast<int32_t>(x), c.y, 1);
            EXPECT_EQ(row[static_cast<size_t>(i)], expected) << c.x << "+" << i << ", " << c.y;
        }
        EXPECT_EQ(row.back(), 12345u);  // nothing written past the count
    }
    run_events();
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(requested(0).size(), 4u);  // (-32, 16), (0, 16), (32, 16), (INT_MAX & ~15 - 16, 16)
}

// Fluxes are indexed in one table by their first end and in another by their second end. A flux is
// kept when at least one of its ends is still free in its own table.
TEST(flux_cache_test, a_flux_with_both_ends_taken_is_dropped) {
    flux_cache fluxes;
    qvclient_rpc::interstellar_flux_data message;
    auto add = [&](int x1, int y1, int z1, int x2, int y2, int z2) {
        auto* f = message.add_fluxes();
        f->set_x1(x1), f->set_y1(y1), f->set_z1(z1), f->set_x2(x2), f->set_y2(y2), f->set_z2(z2);
    };
    add(11, 10, 1, 40, 40, 2);
    add(11, 10, 1, 5, 5, 1);    // first end taken, second free: kept
    add(11, 10, 1, 40, 40, 2);  // both taken: dropped
    add(40, 40, 2, 11, 10, 1);  // ends swapped: both free in their own tables, kept
    fluxes.apply_flux_data(message);
    EXPECT_EQ(fluxes.count(), 3);
    // (5,5,1) is found only through flux 1's second end. (40,40,2) finds the swapped flux 2 by its
    // first end rather than flux 0 by its second end.
    EXPECT_EQ(fluxes.find_flux(5, 5, 1), fluxes.flux_list()[1].get());
    EXPECT_EQ(fluxes.find_flux(11, 10, 1), fluxes.flux_list()[0].get());  // first ends first
    EXPECT_EQ(fluxes.find_flux(40, 40, 2), fluxes.flux_list()[2].get());
    EXPECT_EQ(fluxes.find_flux(1, 1, 1), nullptr);
    // clear empties the list and both end tables.
    fluxes.clear();
    EXPECT_EQ(fluxes.find_flux(5, 5, 1), nullptr);
    EXPECT_EQ(fluxes.count(), 0);
}

}  // namespace
