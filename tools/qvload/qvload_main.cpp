// qvload: a load client for qvserver. Opens many client connections at once from one process (loopback
// only), logs each in (creating the company on first use), sends each the same number of "command"
// packets with distinct tab ids, and checks that every command got its "command_output" answer.
#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/standard_options.h"
#include "platform/process.h"
#include "net/velk_server_socket.h"
#include "client_rpc/game_client_link.h"


#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Elapsed time as a fraction of seconds, measured on the monotonic steady clock.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Company names are letters only: "load" followed by the index written in letters.
std::string company_name(int index) {
    // Example: index 27 gives 0, 1 and 1, so "loadabb". Names stay distinct up to index 17575,
    // well above the 500-client cap.
    std::string name = "load";
    name += static_cast<char>('a' + index / 676 % 26);
    name += static_cast<char>('a' + index / 26 % 26);
    name += static_cast<char>('a' + index % 26);
    return name;
}

// Commands cycle by n % 8, so with 100 commands each one is sent 12 or 13 times.
const char* const commands[] = {"look", "score",           "who",     "help",
                                "scan", "version -server", "help me", "xyzzy"};

// text gathers server output until a login prompt is matched. answered holds the tab ids that came
// back, and as a set it counts each id once. failure keeps only the first reason.
struct load_client {
    int index = 0;
    std::unique_ptr<game_client_link> link;
    std::string text;
    bool logged_in = false, asked_name = false, sent_commands = false, failed = false;
    std::set<std::string> answered;
    std::string failure;
};

// The callbacks capture c by reference, so the clients vector must not reallocate after this call.
void start_client(load_client& c, int index, int port) {
    c.index = index;
    c.link = std::make_unique<game_client_link>();
    game_client_link::callbacks callbacks;
    callbacks.text = [&c](const std::string& t) { c.text += t; };
    callbacks.command_output = [&c](const std::string&, const std::string& tab) { c.answered.insert(tab); };
    callbacks.kv = [&c](const std::string& key, const std::string&, int) {
        if (key == "login")
            c.logged_in = true;
    };
    callbacks.closed = [&c](const std::string& reason) {
        if (!c.failed)
            c.failure = "closed: " + reason;
        c.failed = true;
    };
    c.link->set_callbacks(callbacks);
    if (!c.link->connect("127.0.0.1", port, nullptr, nullptr, "DFLT-load")) {
        c.failed = true;
        c.failure = "connect failed";
    }
}

// Answers the login prompts: a new company on the first run, the password on later ones.
void drive_login(load_client& c) {
    // The name goes out once; asked_name stops a repeat, because text still holds the prompt
    // afterwards.
    if (!c.asked_name && c.text.find("known? ") != std::string::npos) {
        c.asked_name = true;
        c.link->send_line(company_name(c.index));
    }
    if (!c.asked_name || c.logged_in)
        return;
    if (c.text.find("(y/n) ") != std::string::npos) {
        // Text is cleared before replying, so the same prompt is not answered again on the next
        // pass.
        c.text.clear();
        for (const char* line : {"y", "loadpass", "loadpass", "Hauler", "Lo Ader"}) c.link->send_line(line);
    } else if (c.text.find("Password: ") != std::string::npos) {
        c.text.clear();
        c.link->send_line("loadpass");
    }
}

// Prints at most five incomplete clients to standard error, then the figures. It returns 0 only
// when every client has every answer. When all_done is still 0, it shows the elapsed time marked
// as the time limit.
int report(std::vector<load_client>& clients, int command_count, double login_done, double all_done,
           double elapsed) {
    long answers = 0;
    int complete = 0, listed = 0;
    for (load_client& c : clients) {
        answers += static_cast<long>(c.answered.size());
        if (static_cast<int>(c.answered.size()) == command_count) {
            ++complete;
        } else if (listed++ < 5) {
            std::fprintf(stderr, "client %d (%s): %zu of %d answers%s%s\n", c.index,
                         company_name(c.index).c_str(), c.answered.size(), command_count,
                         c.failure.empty() ? "" : ", ", c.failure.c_str());
        }
    }
    int client_count = static_cast<int>(clients.size());
    std::printf("clients %d, commands each %d\n", client_count, command_count);
    std::printf("all logged in after %.2f s\n", login_done);
    std::printf("answers %ld of %ld; clients with every answer %d of %d\n", answers,
                static_cast<long>(client_count) * command_count, complete, client_count);
    std::printf("total time %.2f s%s\n", all_done > 0 ? all_done : elapsed,
                all_done > 0 ? "" : " (time limit reached)");
    std::printf("load client cpu (utime+stime) %.2f s\n", platform_process_cpu_seconds());
    return complete == client_count ? 0 : 1;
}

}  // namespace

const char* const usage_text = "usage: qvload [CLIENTS<=500] [COMMANDS<=1000] [PORT] [SECONDS]\n";

int main(int argc, char** argv) {
    if (answer_standard_option(argc, argv, "qvload", usage_text))
        return 0;
    // Defaults are 100 clients, 100 commands, port 4103 and 240 seconds. The time limit is not
    // range-checked.
    int client_count = argc > 1 ? std::atoi(argv[1]) : 100;
    int command_count = argc > 2 ? std::atoi(argv[2]) : 100;
    int port = argc > 3 ? std::atoi(argv[3]) : 4103;
    int limit_seconds = argc > 4 ? std::atoi(argv[4]) : 240;
    if (client_count < 1 || client_count > 500 || command_count < 1 || command_count > 1000 || port <= 0) {
        std::fputs(usage_text, stderr);
        return 2;
    }
#ifdef SIGPIPE  // POSIX only: a closed pipe is an error to see, not the end of the process
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Framework log lines go to standard error, so standard output carries only the figures.
    velk_log_sink().open("/dev/stderr");
    velk_server_socket::install_main_loop_passes();
    if (!server_main_startup())
        return 1;

    auto start = std::chrono::steady_clock::now();
    std::vector<load_client> clients(static_cast<size_t>(client_count));
    for (int i = 0; i < client_count; ++i) start_client(clients[static_cast<size_t>(i)], i, port);
    double login_done = 0, all_done = 0;
    // Each pass runs the client loop, then updates every client. Commands go out only once
    // login_done is set, that is after every client has logged in or failed. So all clients start
    // sending together, on the pass after the last login.
    while (seconds_since(start) <= limit_seconds) {
        client_loop_step(2);
        int ready = 0, finished = 0, failed = 0;
        for (load_client& c : clients) {
            if (c.failed) {
                ++failed;
                continue;
            }
            drive_login(c);
            if (c.logged_in)
                ++ready;
            if (c.logged_in && !c.sent_commands && login_done > 0) {
                c.sent_commands = true;
                for (int n = 0; n < command_count; ++n)
                    c.link->send_command(commands[n % std::size(commands)], "t" + std::to_string(n));
            }
            if (static_cast<int>(c.answered.size()) == command_count)
                ++finished;
        }
        // Set once; failed clients count toward it, so one dead connection does not hold up the
        // rest.
        if (login_done == 0 && ready + failed == client_count)
            login_done = seconds_since(start);
        // Failed clients count as done with whatever answers they have; report marks them
        // incomplete.
        if (finished + failed == client_count) {
            all_done = seconds_since(start);
            break;
        }
    }
    int status = report(clients, command_count, login_done, all_done, seconds_since(start));
    // Every link exists, since start_client creates one even when connect fails. The extra loop
    // passes let the closes be processed before the process ends.
    for (load_client& c : clients) c.link->close("load finished");
    for (int i = 0; i < 100; ++i) client_loop_step(2);
    return status;
}
