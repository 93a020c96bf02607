/*
 * Tests for mining_surface_caches, which holds mining blocks per claim (4x4x4 cubes each, keyed by
 * origin) and answers cube reads by absolute coordinates. A read from an unheld block returns 0
 * and queues the block, and queued blocks go out to the port as "msurf_req" batches on a timer.
 * The tests cover low-byte reads, batch size and spacing, and eviction by distance from a
 * registered view box under a block limit. They also cover claim reset, wrong cube counts, and
 * exposure checks near the integer limits.
 */
#include "game/mining_surface_cache.h"

#include <climits>

#include "tests/game/game_test_support.h"

namespace {

class mining_test : public game_fixture {
  protected:
    // A block whose cube at (rx, ry, rz) is 16 * rx + 4 * ry + rz + 1, in wire order (z, y, x).
    static void add_block(qvclient_rpc::mining_surface_data* message, int claim, int x, int y, int z,
                          int cubes = 64) {
        auto* block = message->add_blocks();
        block->set_claim_vnum(claim);
        block->set_x(x);
        block->set_y(y);
        block->set_z(z);
        // x changes fastest: k = rx + 4 * ry + 16 * rz. So wire index 4 is (0, 1, 0) and holds 4 *
        // 1 + 1 = 5.
        for (int k = 0; k < cubes; k++)
            block->add_cubes(static_cast<uint32_t>(16 * (k % 4) + 4 * ((k / 4) % 4) + (k / 16) % 4 + 1));
    }

    // Built with the default block limit, so these tests never hit eviction.
    mining_surface_caches mining{&port};
};

// Reads are mapped to the block containing them. (-1, 4, -4) falls in the block at (-4, 4, -4) at
// local (3, 0, 0), giving 16 * 3 + 1 = 49. Cube 0x1234 reads 0x34, and a null cache reads 0. Every
// read hits a held block, so no request is sent.
TEST_F(mining_test, cubes_are_read_in_their_block_with_their_low_eight_bits) {
    qvclient_rpc::mining_surface_data message;
    add_block(&message, 7, 0, 0, 0);
    add_block(&message, 7, -4, 4, -4);
    add_block(&message, 8, 0, 0, 0);
    message.mutable_blocks(2)->set_cubes(0, 0x1234);
    mining.apply_mblock_data(message);
    mining_surface_cache* cache = mining.find(7);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(mining.claim_count(), 2);
    EXPECT_EQ(mining.block_count(), 3);
    EXPECT_EQ(mining.request_mining_cube_data(cache, 1, 2, 3), 16 * 1 + 4 * 2 + 3 + 1);
    EXPECT_EQ(mining.request_mining_cube_data(cache, -1, 4, -4), 16 * 3 + 0 + 0 + 1);
    EXPECT_EQ(mining.request_mining_cube_data(mining.find(8), 0, 0, 0), 0x34);
    EXPECT_EQ(mining.request_mining_cube_data(nullptr, 0, 0, 0), 0);
    run_events();
    EXPECT_TRUE(port.sent.empty());
}

// Points at x = 4i + 1 fall in 300 different blocks with origins x = 4i, all at y 0, z 0, so 300
// are pending. A batch carries at most 256 blocks named by origin (index 1 is x 4). The other 44
// wait for the next batch, which goes 100 ms later.
TEST_F(mining_test, missing_blocks_go_out_in_batches_and_are_forgotten_once_sent) {
    mining_surface_cache* cache = mining.get_or_create(3);
    for (int i = 0; i < 300; i++) mining.request_mining_cube_data(cache, 4 * i + 1, 2, 3);
    mining.request_mining_cube_data(cache, 1, 2, 3);  // already pending
    EXPECT_EQ(cache->requests_pending.count(), 300);
    run_events();
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].name, "msurf_req");
    auto first = port.sent_as<qvclient_rpc::mining_surface_request>(0);
    ASSERT_EQ(first.blocks_size(), 256);
    EXPECT_EQ(first.blocks(1).x(), 4);
    EXPECT_EQ(first.blocks(1).y(), 0);
    EXPECT_EQ(first.blocks(1).z(), 0);
    EXPECT_EQ(first.blocks(1).claim_vnum(), 3);
    EXPECT_EQ(cache->requests_pending.count(), 44);
    advance(100);
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent_as<qvclient_rpc::mining_surface_request>(1).blocks_size(), 44);
    // A block that was sent but never answered is queued again on the next read, but the batch
    // still waits out the 100 ms spacing.
    mining.request_mining_cube_data(cache, 1, 2, 3);  // no answer came: asked again
    run_events();
    EXPECT_EQ(port.sent.size(), 2u);  // batches stay 100 ms apart
    advance(100);
    EXPECT_EQ(port.sent.size(), 3u);
}

// A small cache (16 blocks over all claims): what lies farthest from the mining view makes room,
// so the view fills instead of asking for the same blocks on every repaint.
TEST_F(mining_test, at_the_limit_blocks_far_from_the_view_make_room_for_the_ones_in_view) {
    // The limit of 16 is full of claim-7 blocks at x 400 to 460. The view covers x 0 to 7, y 0 to
    // 3 and z 0 to 3, which is the blocks at x 0 and x 4. Both reads there miss and go out
    // together in one batch of 2.
    mining_surface_caches few(&port, 16);
    qvclient_rpc::mining_surface_data far;
    for (int i = 0; i < 16; i++) add_block(&far, 7, 400 + 4 * i, 400, 0);
    few.apply_mblock_data(far);
    ASSERT_EQ(few.block_count(), 16);
    cache_view_box view;
    view.space = 7;
    view.x0 = 0, view.x1 = 7, view.y0 = 0, view.y1 = 3, view.z0 = 0, view.z1 = 3;
    few.views().set(this, view);
    mining_surface_cache* cache = few.find(7);
    EXPECT_EQ(few.request_mining_cube_data(cache, 1, 1, 1), 0);
    EXPECT_EQ(few.request_mining_cube_data(cache, 5, 1, 1), 0);
    run_events();
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent_as<qvclient_rpc::mining_surface_request>(0).blocks_size(), 2);
    qvclient_rpc::mining_surface_data answer;
    add_block(&answer, 7, 0, 0, 0);
    add_block(&answer, 7, 4, 0, 0);
    // The answer is taken in without skipping. Blocks are evicted from the far end (x 460 goes
    // first), so held plus queued stays within 16, and no further request follows.
    few.apply_mblock_data(answer);
    EXPECT_FALSE(log.contains("new blocks skipped"));
    EXPECT_EQ(few.request_mining_cube_data(cache, 1, 2, 3), 16 * 1 + 4 * 2 + 3 + 1);
    EXPECT_EQ(few.request_mining_cube_data(cache, 5, 2, 3), 16 * 1 + 4 * 2 + 3 + 1);
    EXPECT_LE(few.block_count() + few.queued_count(), 16);
    EXPECT_EQ(cache->find_block(400 + 4 * 15, 400, 0), nullptr);  // the farthest went first
    advance(1000);
    EXPECT_EQ(port.sent.size(), 1u);
}

// All 16 held blocks and the wanted block at x 64 lie inside the view (x 0 to 67). Nothing may be
// evicted to make room, so the read returns 0 on each of five repaints 100 ms apart, no request is
// sent, and the count stays 16.
TEST_F(mining_test, blocks_that_cannot_be_held_are_not_asked_for_on_every_repaint) {
    mining_surface_caches few(&port, 16);
    qvclient_rpc::mining_surface_data shown;
    for (int i = 0; i < 16; i++) add_block(&shown, 7, 4 * i, 0, 0);
    few.apply_mblock_data(shown);
    cache_view_box view;
    view.space = 7;
    view.x0 = 0, view.x1 = 4 * 17 - 1, view.y0 = 0, view.y1 = 3, view.z0 = 0, view.z1 = 3;
    few.views().set(this, view);
    mining_surface_cache* cache = few.find(7);
    for (int repaint = 0; repaint < 5; repaint++) {
        EXPECT_EQ(few.request_mining_cube_data(cache, 4 * 16 + 1, 1, 1), 0);
        advance(100);
    }
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(few.block_count(), 16);
}

// The read of block (40, 40, 40) queues a request before the reset. The reset removes the claim,
// its blocks and that request, so the batch that runs afterwards sends nothing. Log level 2 shows
// the "queue empty" line it logs. Resetting a claim that is not held does nothing.
TEST_F(mining_test, a_claim_reset_drops_its_blocks_and_a_waiting_batch_finds_nothing) {
    qvclient_rpc::mining_surface_data message;
    add_block(&message, 7, 0, 0, 0);
    mining.apply_mblock_data(message);
    mining.request_mining_cube_data(mining.find(7), 40, 40, 40);
    qvclient_rpc::mining_surface_block_data reset;
    reset.set_claim_vnum(7);
    mining.apply_mclaim_reset(reset);
    EXPECT_EQ(mining.find(7), nullptr);
    EXPECT_EQ(mining.block_count(), 0);
    log_level = 2;
    run_events();
    EXPECT_TRUE(port.sent.empty());
    EXPECT_TRUE(log.contains("mining_surface_cache::request_some_mining_cubes() - queue empty\n"));
    mining.apply_mclaim_reset(reset);  // absent: nothing
}

// The 0-cube block holds nothing, so (0, 0, 0) reads 0. The 1000-cube block is logged, yet its
// first 64 values are read: (7, 3, 3) is local (3, 3, 3), giving 64. The 5-cube block reads its
// five values and 0 beyond them.
TEST_F(mining_test, wrong_cube_counts_are_logged_and_never_read_past) {
    qvclient_rpc::mining_surface_data message;
    add_block(&message, 1, 0, 0, 0, 0);
    add_block(&message, 1, 4, 0, 0, 1000);
    add_block(&message, 1, 8, 0, 0, 5);
    mining.apply_mblock_data(message);
    EXPECT_TRUE(log.contains("Error in update_mining_block_data(), block 0, 0, 0 had 0 elements.\n"));
    EXPECT_TRUE(log.contains("Error in update_mining_block_data(), block 4, 0, 0 had 1000 elements.\n"));
    mining_surface_cache* cache = mining.find(1);
    EXPECT_EQ(mining.request_mining_cube_data(cache, 0, 0, 0), 0);
    EXPECT_EQ(mining.request_mining_cube_data(cache, 7, 3, 3), 16 * 3 + 4 * 3 + 3 + 1);
    EXPECT_EQ(mining.request_mining_cube_data(cache, 8, 1, 0), 5);  // wire index 4 is x 0, y 1
    EXPECT_EQ(mining.request_mining_cube_data(cache, 9, 1, 0), 0);
}

// Block 0 has its cube at (3, 1, 2) emptied, and the block at (INT_MAX - 3, INT_MAX - 3, INT_MIN)
// has its last cube emptied. A cell counts as exposed when some cell of the 3x3x3 around it,
// itself included, is held and empty. Cells in unheld blocks never count as empty, so (1, 1, 0) is
// not exposed even though part of its neighbourhood is unheld. (5, 1, 2) is two steps in x from
// the empty cube. At (INT_MAX, INT_MAX, INT_MIN + 3) the neighbourhood reaches past INT_MAX, and
// the check still answers true.
TEST_F(mining_test, exposure_looks_at_the_27_cells_around_and_survives_the_integer_ends) {
    qvclient_rpc::mining_surface_data message;
    add_block(&message, 1, 0, 0, 0);
    add_block(&message, 1, INT_MAX & ~3, INT_MAX & ~3, INT_MIN);
    message.mutable_blocks(0)->set_cubes(16 * 2 + 4 * 1 + 3, 0);  // wire (z 2, y 1, x 3) empty
    message.mutable_blocks(1)->set_cubes(63, 0);                  // (3, 3, 3) empty
    mining.apply_mblock_data(message);
    const mining_surface_cache* cache = mining.find(1);
    EXPECT_TRUE(mining.is_exposed(cache, 3, 1, 2));
    EXPECT_TRUE(mining.is_exposed(cache, 4, 2, 3));   // a neighbour, in a block not held itself
    EXPECT_FALSE(mining.is_exposed(cache, 1, 1, 0));  // every neighbour full
    EXPECT_FALSE(mining.is_exposed(cache, 5, 1, 2));
    EXPECT_FALSE(mining.is_exposed(cache, 100, 100, 100));
    EXPECT_TRUE(mining.is_exposed(cache, INT_MAX, INT_MAX, INT_MIN + 3));
    EXPECT_FALSE(mining.is_exposed(cache, INT_MIN, INT_MIN, INT_MAX));
    EXPECT_FALSE(mining.is_exposed(nullptr, 0, 0, 0));
}

}  // namespace
