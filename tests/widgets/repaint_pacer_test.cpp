// Repaints for changes that come faster than the spacing: one paint at once, the rest gathered into
// one paint when the spacing is up, and nothing lost at the end of a flood.
#include <gtest/gtest.h>

#include "widgets/core/repaint_pacer.h"

namespace {
struct step {
    enum { change, timer, tick } kind;
    int64_t at_ms;
    int64_t expect;  // change: what changed() returns; timer: 1 when due() says paint
};
}  // namespace

TEST(repaint_pacer, spaces_a_flood_and_paints_its_end) {
    struct scenario {
        const char* name;
        std::vector<step> steps;
    };
    const std::vector<scenario> scenarios = {
        {"a lone change after a quiet spell paints at once",
         {{step::change, 1000, 0}, {step::change, 5000, 0}}},
        {"changes within the spacing wait for one paint",
         {{step::change, 1000, 0},
          {step::change, 1010, 23},
          {step::change, 1020, 13},
          {step::timer, 1033, 1},
          {step::change, 1040, 26},
          {step::timer, 1066, 1}}},
        {"a change just at the spacing paints at once", {{step::change, 1000, 0}, {step::change, 1033, 0}}},
        {"a late timer still paints once, and the spacing counts from it",
         {{step::change, 1000, 0},
          {step::change, 1001, 32},
          {step::timer, 1100, 1},
          {step::timer, 1101, 0},
          {step::change, 1110, 23},
          {step::timer, 1133, 1}}},
        {"a clock that went back paints at once", {{step::change, 1000, 0}, {step::change, 900, 0}}},
        {"a caller on a tick paints once the spacing is up",
         {{step::change, 1000, 0},
          {step::change, 1010, 23},
          {step::tick, 1020, 0},
          {step::tick, 1040, 1},
          {step::tick, 1060, 0}}},
    };
    for (const scenario& s : scenarios) {
        repaint_pacer pacer(33);
        for (size_t i = 0; i < s.steps.size(); ++i) {
            const step& st = s.steps[i];
            if (st.kind == step::change)
                EXPECT_EQ(pacer.changed(st.at_ms), st.expect) << s.name << ", step " << i;
            else if (st.kind == step::timer)
                EXPECT_EQ(pacer.due(st.at_ms) ? 1 : 0, st.expect) << s.name << ", step " << i;
            else
                EXPECT_EQ(pacer.due_by(st.at_ms) ? 1 : 0, st.expect) << s.name << ", step " << i;
        }
        EXPECT_FALSE(pacer.waiting()) << s.name << ": a change was left unpainted";
    }
}
