// Our SSIP client: the reply parser on its own, then the engine and the threaded output against a
// scripted server that answers well, wrongly, endlessly or not at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "speech/ssip_engine.h"
#include "speech/ssip_reply.h"
#include "speech/threaded_speech_output.h"
#include "tests/speech/fake_speech.h"
#include "tests/speech/fake_ssip_server.h"

namespace {

using speech_test::fake_ssip_server;

// Pulls every complete reply the parser holds, in arrival order; next() returns false once no
// reply is complete, so a partial reply at the end stays inside the parser.
std::vector<ssip_reply> parse_all(ssip_reply_parser& parser) {
    std::vector<ssip_reply> out;
    ssip_reply reply;
    while (parser.next(&reply)) out.push_back(reply);
    return out;
}

TEST(ssip_reply_parser, whole_replies_come_out_however_the_bytes_are_cut) {
    const std::string stream =
        "208 OK CLIENT NAME SET\r\n"
        "225-42\r\n225 OK MESSAGE QUEUED\r\n"
        "702-42\r\n702-3\r\n702 END\n"  // a bare LF is taken too
        "249-Alpha\ten\tnone\r\n249-Beta Two\tde\tnone\r\n249 OK VOICE LIST SENT\r\n"
        "210\r\n";
    // Each piece size cuts the same stream differently: 1 and 3 split every line, 7 splits replies
    // across feeds, and the whole size feeds it at once; all four must give the same five replies.
    for (size_t piece : {size_t(1), size_t(3), size_t(7), stream.size()}) {
        SCOPED_TRACE(piece);
        ssip_reply_parser parser;
        // The last piece may be shorter than the rest, because substr clamps it to the stream's
        // end.
        for (size_t at = 0; at < stream.size(); at += piece)
            ASSERT_TRUE(parser.feed(std::string_view(stream).substr(at, piece))) << parser.error();
        std::vector<ssip_reply> replies = parse_all(parser);
        ASSERT_EQ(replies.size(), 5u);
        EXPECT_EQ(replies[0].code, 208);
        EXPECT_TRUE(replies[0].ok());
        EXPECT_EQ(replies[0].text, "OK CLIENT NAME SET");
        // The "225-42" line becomes the reply's data, while the final "225 OK ..." line gives its
        // text.
        EXPECT_EQ(replies[1].data, (std::vector<std::string>{"42"}));
        // The 702 reply has three lines, the last ended by a bare LF, yet it still comes out whole
        // as an event with two data lines.
        EXPECT_TRUE(replies[2].event());
        EXPECT_EQ(replies[2].data, (std::vector<std::string>{"42", "3"}));
        EXPECT_EQ(replies[2].text, "END");
        // A voice name is the text of a 249 data line up to its first tab, so "Beta Two" keeps its
        // space.
        EXPECT_EQ(ssip_voice_names(replies[3]), (std::vector<std::string>{"Alpha", "Beta Two"}));
        EXPECT_EQ(replies[4].code, 210);
        // A bare code with nothing after it gives an empty text rather than a fault.
        EXPECT_EQ(replies[4].text, "");
    }
}

TEST(ssip_reply_parser, a_malformed_stream_is_refused_for_good_with_a_reason) {
    struct bad_case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Each case matches only part of the error text, which quotes the offending line with control
    // bytes shown as ?. The endless line has no line end at all and is still refused, and exactly
    // ssip_max_line_bytes digits plus CRLF already count as too long.
    const bad_case cases[] = {
        {"a lone digit", "2\r\n", "not a reply: \"2\""},
        {"letters for a code", "ABC OK\r\n", "not a reply: \"ABC OK\""},
        {"an empty line", "\r\n", "not a reply: \"\""},
        {"a code without its separator", "208OK\r\n", "not a reply"},
        {"a code below 100", "042 OK\r\n", "unknown reply code"},
        {"the code changing within a reply", "249-a\r\n250 OK\r\n", "changed the reply code"},
        {"an endless line", std::string(ssip_max_line_bytes + 1, 'x'), "longer than 4096"},
        {"a long line with its end", std::string(ssip_max_line_bytes, '9') + "\r\n", "longer than"},
        {"controls are shown as ?", "\x01\x02zz\r\n", "\"??zz\""},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        ssip_reply_parser parser;
        EXPECT_FALSE(parser.feed(c.bytes));
        EXPECT_TRUE(parser.failed());
        EXPECT_NE(parser.error().find(c.reason), std::string::npos) << parser.error();
        // A fault is permanent: a good reply fed afterwards is refused too, and next() yields
        // nothing.
        EXPECT_FALSE(parser.feed("200 OK\r\n")) << "nothing is read after a fault";
        ssip_reply reply;
        EXPECT_FALSE(parser.next(&reply));
    }
}

TEST(ssip_reply_parser, a_reply_of_too_many_lines_is_refused) {
    ssip_reply_parser parser;
    std::string block;
    // Each block adds 1000 more lines to one unfinished 249 reply.
    for (int i = 0; i < 1000; ++i) block += "249-voice\tx\ty\r\n";
    bool fed = true;
    // Blocks are fed while the lines counted so far are at most ssip_max_reply_lines. With a limit
    // of 100000 that allows up to 101 blocks, 101000 lines, and the loop stops at the first
    // refused feed.
    for (size_t lines = 0; fed && lines <= ssip_max_reply_lines; lines += 1000) fed = parser.feed(block);
    EXPECT_FALSE(fed);
    EXPECT_NE(parser.error().find("more than 100000 lines"), std::string::npos) << parser.error();
}

TEST(ssip_reply, voice_names_skip_empty_and_control_names_and_stop_at_the_limit) {
    ssip_reply reply;
    reply.code = 249;
    // Worked: "plain" and "no tabs at all" have no tab and are kept whole, and "with space\tfr"
    // gives "with space". The empty name before "\ten" and the name holding \x01 are dropped.
    reply.data = {"plain", "\ten\tnone", "tab\x01name\ten", "with space\tfr", "no tabs at all"};
    EXPECT_EQ(ssip_voice_names(reply), (std::vector<std::string>{"plain", "with space", "no tabs at all"}));
    // Entries past ssip_max_voices are cut off, not refused.
    reply.data.assign(ssip_max_voices + 5, "v");
    EXPECT_EQ(ssip_voice_names(reply).size(), ssip_max_voices);
}

TEST(ssip_reply, a_message_body_has_its_dots_doubled_and_ends_in_a_lone_dot) {
    // The body turns LF or CRLF into CRLF and doubles a dot only at the start of a line, so "x.y"
    // is untouched. It ends with a line holding a lone dot, and empty text still gives one empty
    // line before that dot.
    const std::pair<std::string, std::string> cases[] = {
        {"hello", "hello\r\n.\r\n"},
        {".", "..\r\n.\r\n"},
        {"a\n.\nb", "a\r\n..\r\nb\r\n.\r\n"},
        {"a\r\n.b", "a\r\n..b\r\n.\r\n"},
        {"x.y", "x.y\r\n.\r\n"},
        {"", "\r\n.\r\n"},
    };
    for (const auto& [text, body] : cases) EXPECT_EQ(ssip_message_body(text), body) << text;
}

// Sets an environment variable for one test and puts back what was there.
class scoped_env {
  public:
    // Only records the current value; callers change the variable with setenv afterwards. name_
    // keeps the pointer, so the name must outlive the object, as the string literals used here do.
    explicit scoped_env(const char* name) : name_(name) {
        const char* value = getenv(name);
        had_ = value != nullptr;
        if (had_)
            old_ = value;
    }
    // Puts back an earlier value, even an empty one, and removes a variable that was unset before,
    // so later tests see the environment as it was.
    ~scoped_env() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(ssip_socket_path, an_explicit_path_wins_then_the_environment_then_the_usual_place) {
    // Both variables are saved before any setenv below, so the test leaves no trace.
    scoped_env address("SPEECHD_ADDRESS");
    scoped_env runtime("XDG_RUNTIME_DIR");
    std::string why;
    EXPECT_EQ(ssip_socket_path("/given.sock", &why), "/given.sock");
    setenv("SPEECHD_ADDRESS", "unix_socket:/from/env.sock", 1);
    // The "unix_socket:" prefix is stripped, leaving the path.
    EXPECT_EQ(ssip_socket_path("", &why), "/from/env.sock");
    setenv("SPEECHD_ADDRESS", "unix_socket", 1);
    setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
    // "unix_socket" with no path falls back to XDG_RUNTIME_DIR followed by
    // speech-dispatcher/speechd.sock.
    EXPECT_EQ(ssip_socket_path("", &why), "/run/user/7/speech-dispatcher/speechd.sock");
    setenv("SPEECHD_ADDRESS", "inet_socket:localhost:6560", 1);
    // An inet_socket address gives an empty path, and the reason goes into why instead.
    EXPECT_EQ(ssip_socket_path("", &why), "");
    EXPECT_NE(why.find("unix_socket only"), std::string::npos) << why;
}

// Collects report lines under a mutex, because the function handed to threaded_speech_output is
// called from its worker while the test reads on its own thread; copy() returns a snapshot taken
// under the same lock.
struct reports {
    std::mutex mutex;
    std::vector<std::string> lines;
    threaded_speech_output::report_function function() {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> guard(mutex);
            lines.push_back(line);
        };
    }
    std::vector<std::string> copy() {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }
};

TEST(ssip_engine, a_healthy_server_hears_the_commands_and_the_text_and_ends_each_line) {
    fake_ssip_server server(fake_ssip_server::healthy_answer);
    ASSERT_TRUE(server.bound());
    reports told;
    // The output owns the engine, so the test sees the server's side only through received().
    threaded_speech_output output(std::make_unique<ssip_engine>(server.path()), told.function());
    speech_settings settings;
    settings.rate = 35;
    settings.voice = "beta";
    output.configure(settings);
    output.start();
    output.say(".dot first", speech_priority::normal);
    output.say("second", speech_priority::important);
    // Both lines must be handed over with nothing left waiting before the voices are asked for.
    ASSERT_TRUE(eventually([&] { return output.handed_over() == 2 && output.waiting() == 0; }));
    output.request_voices();
    ASSERT_TRUE(eventually([&] { return output.voices() == std::vector<std::string>{"alpha", "beta"}; }));
    output.cancel();
    ASSERT_TRUE(eventually([&] {
        std::vector<std::string> got = server.received();
        // Polls for CANCEL SELF because cancel() returns before the worker sends it.
        return std::find(got.begin(), got.end(), "CANCEL SELF") != got.end();
    }));
    std::vector<std::string> got = server.received();
    // Only presence is checked, not order; normal priority is expected as "message" and important
    // as "important".
    for (const char* expected : {"SET SELF NOTIFICATION END on", "SET SELF NOTIFICATION CANCEL on",
                                 "SET SELF RATE 35", "SET SELF SYNTHESIS_VOICE beta", "SET SELF PRIORITY message",
                                 "SET SELF PRIORITY important", "LIST SYNTHESIS_VOICES"})
        EXPECT_NE(std::find(got.begin(), got.end(), expected), got.end()) << expected;
    // The test expects one "<body>" entry per spoken line, two here.
    EXPECT_EQ(std::count(got.begin(), got.end(), "<body>"), 2);
    // A healthy server leads to no report at all.
    EXPECT_TRUE(told.copy().empty());
}

// A change of voice sends only what changed, and nothing when nothing did.
TEST(ssip_engine, a_new_voice_sends_only_the_parts_that_changed) {
    fake_ssip_server server(fake_ssip_server::healthy_answer);
    ASSERT_TRUE(server.bound());
    // The engine is driven directly, with no worker thread, so each set_voice call has finished
    // before received() is read.
    ssip_engine engine(server.path());
    std::string why;
    ASSERT_TRUE(engine.connect(&why)) << why;
    struct voice_case {
        const char* name;
        speech_voice voice;
        std::vector<std::string> sent;
    };
    // Worked: repeating {10,0,100,""} sends nothing, and {60,0,100,"beta"} changes only the rate
    // and name. Going back to an empty name sends VOICE_TYPE MALE1 instead of a voice name, plus
    // the rate, and a pitch change alone sends just PITCH.
    const voice_case cases[] = {
        {"the first", {10, 0, 100, ""}, {"SET SELF RATE 10", "SET SELF PITCH 0", "SET SELF VOLUME 100"}},
        {"the same again", {10, 0, 100, ""}, {}},
        {"a kind's own", {60, 0, 100, "beta"}, {"SET SELF RATE 60", "SET SELF SYNTHESIS_VOICE beta"}},
        {"back to the server's default", {10, 0, 100, ""}, {"SET SELF RATE 10", "SET SELF VOICE_TYPE MALE1"}},
        {"pitch only", {10, 40, 100, ""}, {"SET SELF PITCH 40"}},
    };
    for (const voice_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only commands received after this point belong to the current case.
        size_t before = server.received().size();
        ASSERT_TRUE(engine.set_voice(c.voice));
        std::vector<std::string> got = server.received();
        EXPECT_EQ(std::vector<std::string>(got.begin() + std::ptrdiff_t(before), got.end()), c.sent);
    }
    engine.disconnect();
}

// Whatever the server sends, the player gets one line, speech goes off and the program goes on.
TEST(ssip_engine, a_hostile_server_is_reported_once_and_never_ends_or_stalls_us) {
    struct hostile {
        const char* name;
        std::string command;  // the command whose reply is spoiled ("" for every command)
        std::string reply;
        const char* report;
    };
    // The "no reply ever" case depends on the answer timeout set below. The last two cases spoil
    // the reply to a message body with events or unasked replies, and each is expected to be
    // reported as the server going away.
    const hostile cases[] = {
        {"a lone digit", "SET SELF CLIENT_NAME", "2\r\n", "not a reply: \"2\""},
        {"letters for a code", "SET SELF CLIENT_NAME", "ABC OK\r\n", "not a reply: \"ABC OK\""},
        {"an empty line", "SET SELF CLIENT_NAME", "\r\n", "not a reply"},
        {"an endless line", "SET SELF CLIENT_NAME", std::string(200000, 'x'), "longer than"},
        {"no reply ever", "SET SELF CLIENT_NAME", "", "stopped answering"},
        {"a refusal", "SET SELF NOTIFICATION END on", "500 ERR INTERNAL\r\n", "refused"},
        {"garbage events", "<body>",
         "225-17\r\n225 OK MESSAGE QUEUED\r\n799 WHAT\r\n702 END\r\n702-17\r\n703 X\r\n", "went away"},
        {"replies nobody asked for", "<body>", [] {
             std::string many = "225-17\r\n225 OK MESSAGE QUEUED\r\n";
             for (int i = 0; i < 100; ++i) many += "200 OK\r\n";
             return many;
         }(), "went away"},
    };
    for (const hostile& c : cases) {
        SCOPED_TRACE(c.name);
        fake_ssip_server server([&c](const std::string& command) {
            // rfind at position 0 is a prefix test, so a case's command also matches longer
            // commands that start with it.
            if (command.rfind(c.command, 0) == 0)
                return c.reply;
            return fake_ssip_server::healthy_answer(command);
        });
        ASSERT_TRUE(server.bound());
        reports told;
        threaded_speech_output::timing limits;
        // 1.5 s bounds how long the "no reply ever" case waits for its timeout report.
        limits.answer_timeout = std::chrono::milliseconds(1500);
        {
            threaded_speech_output output(std::make_unique<ssip_engine>(server.path()), told.function(), limits);
            output.start();
            // Several lines are said so the spoiled reply is met even when the spoiled command is
            // a message body.
            for (int i = 0; i < 5; ++i) output.say("line " + std::to_string(i), speech_priority::normal);
            ASSERT_TRUE(eventually([&] { return !told.copy().empty(); })) << "no failure reported";
            EXPECT_NE(told.copy()[0].find(c.report), std::string::npos) << told.copy()[0];
            EXPECT_TRUE(output.failed());
            // Once the output has failed, a new line is dropped at once instead of queued.
            output.say("and more", speech_priority::normal);
            EXPECT_EQ(output.waiting(), 0u);
        }
        // Counted after the output's scope closes, so shutting it down must add no second report.
        EXPECT_EQ(told.copy().size(), 1u);
    }
}

TEST(ssip_engine, a_huge_voice_list_gives_no_voices_and_speech_goes_on) {
    std::string huge;
    // One data line more than ssip_max_reply_lines, so the parser refuses the whole voice list.
    for (size_t i = 0; i <= ssip_max_reply_lines; ++i) huge += "249-v" + std::to_string(i) + "\tx\ty\r\n";
    huge += "249 OK VOICE LIST SENT\r\n";
    fake_ssip_server server([&huge](const std::string& command) {
        return command == "LIST SYNTHESIS_VOICES" ? huge : fake_ssip_server::healthy_answer(command);
    });
    ASSERT_TRUE(server.bound());
    ssip_engine engine(server.path());
    std::string why;
    ASSERT_TRUE(engine.connect(&why)) << why;
    // The refused list gives no voices, yet speak() still succeeds afterwards.
    EXPECT_TRUE(engine.list_voices().empty());
    EXPECT_TRUE(engine.speak("still speaking", speech_priority::normal));
}

TEST(ssip_engine, no_server_at_the_address_is_a_reason_not_a_wait) {
    // connect() fails with a reason that names the path; without a connection speak fails and
    // list_voices is empty.
    ssip_engine engine("/nonexistent/qv/speechd.sock");
    std::string why;
    EXPECT_FALSE(engine.connect(&why));
    EXPECT_NE(why.find("/nonexistent/qv/speechd.sock"), std::string::npos) << why;
    EXPECT_FALSE(engine.speak("nobody", speech_priority::normal));
    EXPECT_TRUE(engine.list_voices().empty());
}

}  // namespace
