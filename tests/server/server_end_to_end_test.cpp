// qvserver as a child process, spoken to with the client RPC stack: log in, play a little, and survive
// clients that misbehave.
#include "client_rpc/game_client_link.h"
#include "client_rpc/proto/qvclient_rpc_messages.pb.h"
#include "foundation/main_loop.h"
#include "net/velk_server_socket.h"
#include "tests/support/pump_until.h"
#include "tests/support/qvserver_process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// One client connection that keeps what it receives.
class test_client {
  public:
    // Each callback captures this, so the object must stay at one address while link can still
    // call them; that is why the test with many clients holds them through unique_ptr. connected
    // only reflects the return of connect.
    explicit test_client(int port) {
        game_client_link::callbacks callbacks;
        // All text arrives concatenated into one string, so wait_text can find a phrase that spans
        // several packets.
        callbacks.text = [this](const std::string& t) { text += t; };
        callbacks.command_output = [this](const std::string& t, const std::string& tab) {
            command_output.push_back({tab, t});
        };
        callbacks.kv = [this](const std::string& key, const std::string& value, int) {
            kv.push_back(key + "=" + value);
        };
        callbacks.channel = [this](const std::string& channel, const std::string& line) {
            channel_lines.push_back(channel + ":" + line);
        };
        // Only the newest payload of each name is kept, while packet_counts counts every arrival.
        callbacks.game_payload = [this](const std::string& name, const std::string& payload) {
            last_payload[name] = payload;
            ++packet_counts[name];
        };
        callbacks.closed = [this](const std::string& reason) { closed_reason = reason; };
        link.set_callbacks(callbacks);
        connected = link.connect("127.0.0.1", port, nullptr, nullptr, "DFLT-test");
    }

    // Callbacks run only inside client_loop_step, so the members change only while a wait is
    // pumping. pump_until gives up after the given number of seconds.
    bool wait_for(const std::function<bool()>& done, int seconds = 20) {
        return pump_until(done, [] { client_loop_step(5); }, std::chrono::seconds(seconds));
    }
    bool wait_text(const std::string& wanted, int seconds = 20) {
        return wait_for([&] { return text.find(wanted) != std::string::npos; }, seconds);
    }
    bool has_kv(const std::string& entry) const {
        for (const std::string& e : kv)
            if (e == entry)
                return true;
        return false;
    }
    // If no packet of that name has arrived, operator[] inserts an empty payload and a default
    // message is returned.
    template <typename M>
    M last(const std::string& name) {
        M message;
        message.ParseFromString(last_payload[name]);
        return message;
    }

    game_client_link link;
    bool connected = false;
    std::string text;
    std::vector<std::pair<std::string, std::string>> command_output;
    std::vector<std::string> kv, channel_lines;
    std::map<std::string, std::string> last_payload;
    std::map<std::string, int> packet_counts;
    std::string closed_reason;
};

class ServerEndToEnd : public ::testing::Test {
  protected:
    // Runs once before any test in the suite, ahead of every client and server start.
    static void SetUpTestSuite() {
        velk_server_socket::install_main_loop_passes();
        ASSERT_TRUE(server_main_startup());
    }
    // mkdtemp replaces the XXXXXX, giving each test its own data folder and its own server
    // process. The same seed and the test-hooks option are passed to every start.
    void SetUp() override {
        char folder[] = "/tmp/qvserver_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        data_dir = folder;
        ASSERT_TRUE(server.start(QVSERVER_EXECUTABLE, data_dir + "/data", 0, "--seed 4103 --test-hooks"))
            << server.output();
    }
    void TearDown() override {
        // Let closing sockets finish before the next test.
        for (int i = 0; i < 50; ++i) client_loop_step(2);
        // The server must exit with status 0 after each test.
        EXPECT_EQ(server.stop(), 0) << server.output();
        std::filesystem::remove_all(data_dir);
    }

    // Creates the named company and waits for the login.
    void create(test_client& client, const std::string& name) {
        // The answers are sent back to back without waiting for each prompt, so they queue at the
        // server. An ASSERT failing here only returns from create; the calling test goes on.
        ASSERT_TRUE(
            client.wait_for([&] { return client.link.current_state() == game_client_link::state::ready; }));
        ASSERT_TRUE(client.wait_text("known? "));
        for (const std::string& line : {name, std::string("y"), std::string("secret1"),
                                        std::string("secret1"), std::string("Starling")})
            client.link.send_line(line);
        client.link.send_line("Ada Varn");
        ASSERT_TRUE(client.wait_for([&] { return client.has_kv("login=" + name); })) << client.text;
        ASSERT_TRUE(client.wait_for([&] { return client.packet_counts["control_change"] > 0; }));
    }

    // A plain TCP socket to the server's loopback port that never starts TLS; the caller owns the
    // handle and closes it.
    int raw_connection() {
        int handle = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(server.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return handle;
    }

    std::string data_dir;
    qvserver_process server;
};

}  // namespace

TEST_F(ServerEndToEnd, CreateLogInAgainTravelScanAndAskForSectors) {
    {
        // Kept in its own block so that this client is destroyed before the second login as the
        // same name.
        test_client first(server.port());
        ASSERT_TRUE(first.connected);
        create(first, "alice");
        EXPECT_TRUE(first.has_kv("event=newcreate"));
        // rfind with position 0 checks only for a prefix, so the first kv entry must start with
        // "uuid=".
        EXPECT_EQ(first.kv.front().rfind("uuid=", 0), 0u);
        EXPECT_EQ(first.last<qvclient_rpc::ship_data_list>("ship_list").ships_size(), 2);
        EXPECT_EQ(first.last<qvclient_rpc::crewmember_data_list>("crew_list").crewmembers_size(), 3);
        EXPECT_EQ(first.last<qvclient_rpc::control_context_data>("control_change").ship_index(), 1);
        first.link.send_line("quit");
        ASSERT_TRUE(first.wait_for([&] { return !first.closed_reason.empty(); })) << first.text;
        EXPECT_TRUE(first.has_kv("event=logoff"));
    }
    test_client client(server.port());
    ASSERT_TRUE(client.wait_text("known? "));
    client.link.send_line("alice");
    // Waits for the exact prompt, including its trailing bytes.
    ASSERT_TRUE(client.wait_text("Password: \xff\xfe\x01"));
    client.link.send_line("secret1");
    ASSERT_TRUE(client.wait_for([&] { return client.has_kv("login=alice"); })) << client.text;
    EXPECT_FALSE(client.has_kv("event=newcreate"));

    client.link.send_line("undock");
    ASSERT_TRUE(client.wait_text("drifts out into close orbit"));
    EXPECT_EQ(client.last<qvclient_rpc::ship_data>("ship_pos").location_type(), 3);

    // The scout is half a light-year from the empty cell next to it.
    qvclient_rpc::control_context_data scout;
    scout.set_ship_index(2);
    client.link.send_packet("control_change", scout);
    ASSERT_TRUE(client.wait_text("You take command of Wanderer"));
    client.link.send_line("course 13 12");
    ASSERT_TRUE(client.wait_text("arrives at 13, 12")) << client.text;
    auto ship = client.last<qvclient_rpc::ship_data>("ship_pos");
    // Arrival leaves the ship in the middle of cell 13, 12, half a unit past each coordinate.
    EXPECT_DOUBLE_EQ(ship.interstellar_x(), 13.5);
    EXPECT_DOUBLE_EQ(ship.interstellar_y(), 12.5);
    EXPECT_LT(ship.fuel(), 3750);

    // Output of a command sent with a tab id comes back as command_output tagged with that id.
    client.link.send_command("scan", "tab3");
    ASSERT_TRUE(client.wait_for([&] { return !client.command_output.empty(); }));
    EXPECT_EQ(client.command_output[0].first, "tab3");
    EXPECT_NE(client.command_output[0].second.find("Long range scan around 13, 12"), std::string::npos);

    qvclient_rpc::interstellar_scanner_data request;
    // Asks for two sectors, at x 0 and x 16, both with z 1 and y 0.
    for (int x : {0, 16}) {
        auto* sector = request.add_sectors();
        sector->set_z(1);
        sector->set_x(x);
        sector->set_y(0);
    }
    client.link.send_packet("int_scan_req", request);
    // Waits on the first flux_data, then reads int_scan_data, relying on that answer having
    // arrived by then.
    ASSERT_TRUE(client.wait_for([&] { return client.packet_counts["flux_data"] > 0; }));
    auto sectors = client.last<qvclient_rpc::interstellar_scanner_data>("int_scan_data");
    ASSERT_EQ(sectors.sectors_size(), 2);
    EXPECT_EQ(sectors.sectors(1).cells_size(), 256);
    EXPECT_NE(server.output().find("created company 'alice'"), std::string::npos);
    EXPECT_NE(server.output().find("logged in as 'alice'"), std::string::npos);
}

TEST_F(ServerEndToEnd, MisbehavingClientsLoseOnlyTheirOwnConnection) {
    // Garbage instead of TLS, a connection that stalls in the middle of a record, one that leaves at once.
    int garbage = raw_connection();
    // 3000 bytes of 0x16, with every seventh byte replaced by the low byte of its index.
    std::string junk(3000, '\x16');
    for (size_t i = 0; i < junk.size(); i += 7) junk[i] = static_cast<char>(i);
    EXPECT_GT(write(garbage, junk.data(), junk.size()), 0);
    int stalled = raw_connection();
    const unsigned char partial_record[] = {0x16, 0x03, 0x01, 0x02, 0x00, 0x01};
    // These few bytes are written once and the socket is left open and silent until the end of the
    // test.
    EXPECT_GT(write(stalled, partial_record, sizeof partial_record), 0);
    // Opened and closed at once, before sending anything.
    close(raw_connection());

    // Authenticated clients that leave at awkward moments.
    {
        test_client quitter(server.port());
        ASSERT_TRUE(quitter.wait_text("known? "));
        // The client leaves in the middle of creating a company, right after the first two
        // answers.
        quitter.link.send_line("carol");
        quitter.link.send_line("y");
    }
    {
        test_client flooder(server.port());
        create(flooder, "dave");
        // 2000 lines alternating between score and look, sent without waiting for answers.
        for (int i = 0; i < 2000; ++i) flooder.link.send_line(i % 2 ? "look" : "score");
        // Read a little of the answers, then vanish with the rest unread.
        ASSERT_TRUE(flooder.wait_text("Company Dave"));
    }

    // After all of the above, a fresh client must still be able to create a company and get
    // answers.
    test_client client(server.port());
    create(client, "erin");
    client.link.send_line("version -server");
    ASSERT_TRUE(client.wait_text("qvserver 1.0"));
    // The raw sockets are closed only now, so they stay open during everything above.
    close(garbage);
    close(stalled);
    EXPECT_TRUE(server.running());
}

TEST_F(ServerEndToEnd, ChatReachesEveryPlayer) {
    test_client alice(server.port()), bob(server.port());
    create(alice, "alice");
    create(bob, "bob");
    alice.link.send_line("say hello bob");
    ASSERT_TRUE(bob.wait_for([&] { return !bob.channel_lines.empty(); }));
    // Checks the exact channel and line format that the other player receives.
    EXPECT_EQ(bob.channel_lines.back(), "chat:Alice says, 'hello bob'");
    bob.link.send_line("who");
    ASSERT_TRUE(bob.wait_text("Alice"));
    ASSERT_TRUE(bob.wait_text("Bob"));
}

TEST_F(ServerEndToEnd, MoreClientsThanOneSelectSetHolds) {
    // The registry's passes select over 64 handles; the server serves the rest itself.
    // One connect at a time: seventy handshakes at once on a loaded machine could pass the clients'
    // 30-second connect deadline; what counts is that all seventy stay open together.
    std::vector<std::unique_ptr<test_client>> clients;
    // Each client waits for its prompt before the next one connects, so all seventy end up open at
    // the same time.
    for (int i = 0; i < 70; ++i) {
        clients.push_back(std::make_unique<test_client>(server.port()));
        ASSERT_TRUE(clients.back()->wait_text("known? ", 60)) << i;
    }
    // A two-letter name must be refused by every client's session.
    for (auto& client : clients) client->link.send_line("ab");
    for (auto& client : clients) ASSERT_TRUE(client->wait_text("3 to 16 letters", 60));
    // A 71st connection, made while seventy are open, must still get its prompt.
    test_client late(server.port());
    ASSERT_TRUE(late.wait_text("known? ", 60));
}

TEST_F(ServerEndToEnd, TestHookPausesReadingFromClients) {
    test_client client(server.port());
    create(client, "frank");
    // SIGUSR1 pauses the server's reading from clients, and SIGUSR2 below resumes it.
    ASSERT_TRUE(server.signal(SIGUSR1));
    // The signal is taken at the server's next loop pass; give it a moment before asking.
    client.wait_for([] { return false; }, 1);
    client.link.send_line("version -server");
    // While paused, no answer may come within one second.
    EXPECT_FALSE(client.wait_text("qvserver 1.0", 1));
    ASSERT_TRUE(server.signal(SIGUSR2));
    EXPECT_TRUE(client.wait_text("qvserver 1.0"));
}

TEST_F(ServerEndToEnd, TablessButtonCommandsAnswerAsGameTextTabbedOnesToTheirTab) {
    test_client client(server.port());
    create(client, "gwen");
    // "undock" is a button without a tab: its answer belongs in the main text, as a typed command's does.
    client.link.send_command("undock", "");
    ASSERT_TRUE(client.wait_text("drifts out into close orbit")) << client.text;
    // A tabless command must produce no command_output at all.
    EXPECT_TRUE(client.command_output.empty());
    client.link.send_command("scan", "tab7");
    ASSERT_TRUE(client.wait_for([&] { return !client.command_output.empty(); }));
    EXPECT_EQ(client.command_output[0].first, "tab7");
    EXPECT_NE(client.command_output[0].second.find("(+/-"), std::string::npos)
        << client.command_output[0].second;
    // The tabbed answer must not also appear in the main text.
    EXPECT_EQ(client.text.find("(+/-"), std::string::npos);
}
