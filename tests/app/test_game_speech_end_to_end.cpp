// Where the player is, spoken from a model that real game packets fill: a qvserver child's new
// company, whose captain waits on the starport. She has no home ship, so nothing but the crew member
// herself can say where she is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/game_speech.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "net/velk_server_socket.h"
#include "speech/speech_policy.h"
#include "tests/speech/fake_speech.h"
#include "tests/support/model_client.h"
#include "tests/support/qvserver_process.h"

namespace {

class game_speech_end_to_end : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        velk_server_socket::install_main_loop_passes();
        ASSERT_TRUE(server_main_startup());
    }
    void SetUp() override {
        char folder[] = "/tmp/qv_game_speech_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        data_dir = folder;
        ASSERT_TRUE(server.start(QV_SERVER_EXE, data_dir, 0)) << server.output();
    }
    void TearDown() override {
        for (int i = 0; i < 50; ++i) client_loop_step(2);
        server.stop();
        std::system(("rm -rf " + data_dir).c_str());
    }

    std::string data_dir;
    qvserver_process server;
};

bool said(const recording_output& output, const std::string& line) {
    const auto lines = output.said();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(game_speech_end_to_end, a_crew_member_on_a_starport_is_placed_and_her_status_spoken) {
    model_client client(server.port());
    ASSERT_TRUE(client.connected);
    recording_output output;
    speech_policy policy(output);
    speech_settings on = policy.settings();
    on.enabled = true;
    policy.set_settings(on);
    game_speech speech(client.model, policy);
    client.updates.add_listener(&speech);

    ASSERT_TRUE(client.wait_for([&] { return client.text.find("known? ") != std::string::npos; }))
        << client.text;
    for (const char* line : {"dana", "y", "secret1", "secret1", "Starling", "Ada Varn"})
        client.link.send_line(line);
    game_model& model = client.model;
    ASSERT_TRUE(client.wait_for([&] { return model.ships.controlled_ship() && model.crew.count() == 3; }))
        << client.text;
    ASSERT_TRUE(client.wait_for([&] { return said(output, "Ship: Starling"); }))
        << (output.said().empty() ? "" : output.said().back());

    // The status line's "[N]" (orbits inside the ship's) is read as words.
    const std::string docked = spoken_place(model);
    EXPECT_EQ(docked.find('['), std::string::npos) << docked;
    EXPECT_NE(docked.find(", orbit zone "), std::string::npos) << docked;

    // The captain starts on the starport, with no home ship: the player takes her over as the
    // control-change column's button does.
    const personnel_entry_base* captain = nullptr;
    model.crew.for_each([&](personnel_entry_base* member) {
        if (member->aboard_ship_id == 0 && member->home_ship_id == 0)
            captain = member;
    });
    ASSERT_NE(captain, nullptr) << "the case this test is about";
    const int32_t captain_id = captain->crewmember_id;
    qvclient_rpc::control_context_data take;
    take.set_crew_index(captain_id);
    ASSERT_TRUE(client.send_game_packet("control_change", take));
    ASSERT_TRUE(client.wait_for([&] {
        return model.crew.controlled_crew_id() == captain_id && model.starports.count() > 0;
    })) << client.text;
    const std::string place = spoken_place(model);
    EXPECT_EQ(place.rfind("Disembarked, ", 0), 0u) << place;
    EXPECT_TRUE(client.wait_for([&] { return said(output, "Crew Member: " + captain->display_name); }));
    EXPECT_TRUE(client.wait_for([&] { return said(output, place); }))
        << (output.said().empty() ? "" : output.said().back());

    const std::string status = spoken_status_lines(model);
    EXPECT_EQ(status.rfind("Crew Member: " + captain->display_name + ". Disembarked. ", 0), 0u) << status;
    EXPECT_NE(status.find("System "), std::string::npos) << status;
    speech.speak_status_lines();
    EXPECT_EQ(output.said().back(), status);

    client.updates.remove_listener(&speech);
}

}  // namespace
