// Game commands that are not about flying: looking, walking a starport, talking, help and leaving.
#include "server/game_hub.h"
#include "server/game_session.h"

#include "foundation/worker_pool.h"
#include "server/server_log.h"
#include "server/session_output.h"
#include "server/sound_names.h"

#include "client_rpc/proto/qvclient_rpc_messages.pb.h"

#include <cctype>
#include <memory>

namespace {

std::string lower_case(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Indexed by a ship's location_type, entries 1 to 6; entry 0 is the fallback location_name
// returns.
const char* const location_names[] = {"somewhere unknown",
                                      "in interstellar space",
                                      "travelling in a system",
                                      "in close orbit",
                                      "docked",
                                      "landed",
                                      "mining"};

// The length of the UTF-8 sequence that starts at text[at], or 0 when none does (overlong forms,
// surrogates and code points above U+10FFFF included).
size_t utf8_sequence_length(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    // The second byte's range is narrowed where UTF-8 forbids values: E0 needs A0..BF (no overlong
    // forms), ED needs 80..9F (no surrogates), F0 needs 90..BF (no overlong forms), F4 needs
    // 80..8F (nothing above U+10FFFF). So C3 A9 gives 2, while E0 80 80 gives 0.
    unsigned char low = 0x80, high = 0xbf;  // the range of the byte after the lead
    // Leads C0, C1 and F5 to FF never get a length, so they always count as invalid.
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    // A sequence cut off by the end of the text is invalid, and this check keeps the byte reads
    // inside the string.
    if (length == 0 || at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    // Bytes after the second need only be continuation bytes, 80 to BF.
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    return length;
}

// What a player may put on a chat channel: control bytes become blanks, UTF-8 passes whole. Chat goes out
// in a string field, which must be UTF-8 or the line fails to parse at every client, so other bytes
// become '?'.
std::string chat_text(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    // Example: "a\tb\xff" becomes "a b?"; ESC is below 32, so colour escapes typed by a player
    // arrive as blanks.
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            clean += c >= 32 && c != 127 ? static_cast<char>(c) : ' ';
            ++at;
        } else if (size_t length = utf8_sequence_length(text, at)) {
            clean.append(text, at, length);
            at += length;
        } else {
            clean += '?';
            ++at;
        }
    }
    return clean;
}

// Checked in cmd_fkey after control bytes are blanked and the command is trimmed.
constexpr size_t longest_key_command = 200;

// "f01" to "f12", what the client sends for F1 to F12: the key's number, or 0 for any other word.
int function_key_number(const std::string& word) {
    // Only a lower-case 'f' matches, so callers lower-case first; "f1" is rejected for length, and
    // "f00" and "f13" give 0.
    if (word.size() != 3 || word[0] != 'f' || !std::isdigit(static_cast<unsigned char>(word[1])) ||
        !std::isdigit(static_cast<unsigned char>(word[2])))
        return 0;
    const int number = (word[1] - '0') * 10 + (word[2] - '0');
    return number >= 1 && number <= 12 ? number : 0;
}

const char* location_name(int type) {
    // Any type outside 1 to 6, including negatives, reads "somewhere unknown".
    return type >= 1 && type <= 6 ? location_names[type] : location_names[0];
}

}  // namespace

void game_session::game_command(const std::string& line) {
    // Splits the line into a lower-cased first word and the rest, trimmed: "  Say  Hello there \t"
    // gives word "say" and argument "Hello there". argument keeps its case for say and fkey; the
    // other commands match lower_argument. The checks run in order and the first match returns.
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return;
    size_t blank = line.find_first_of(" \t", first);
    std::string word =
        lower_case(line.substr(first, blank == std::string::npos ? std::string::npos : blank - first));
    std::string argument;
    if (blank != std::string::npos) {
        size_t rest = line.find_first_not_of(" \t", blank);
        if (rest != std::string::npos)
            argument = line.substr(rest);
        while (!argument.empty() && (argument.back() == ' ' || argument.back() == '\t')) argument.pop_back();
    }
    std::string lower_argument = lower_case(argument);

    int slot = direction_slot(word);
    // A direction word walks only without an argument; "n foo" falls through every later check to
    // "Huh?".
    if (slot >= 0 && argument.empty())
        return walk(slot);
    if (word == "look" || word == "l")
        return cmd_look();
    if (word == "score")
        return cmd_score();
    if (word == "who")
        return cmd_who();
    if (word == "say")
        return cmd_say(argument);
    if (word == "help")
        return cmd_help(lower_argument);
    if (word == "version") {
        if (lower_argument == "-server")
            return sayf("qvserver 1.0, world seed %llu.\n",
                        static_cast<unsigned long long>(hub_.world().seed()));
        return say("Use 'version -server' for the server's version.\n");
    }
    if (word == "quit")
        return cmd_quit(lower_argument);
    // Built-in words are tested first, so only "f01" to "f12" reach the stored commands.
    if (int key = function_key_number(word))
        return run_function_key(key);
    if (word == "fkey")
        return cmd_fkey(argument);
    if (word == "recall")
        return cmd_recall();
    if (word == "undock")
        return cmd_undock();
    if (word == "dock")
        return cmd_dock();
    if (word == "disembark")
        return cmd_disembark();
    if (word == "return")
        return cmd_return();
    if (word == "land")
        return cmd_land();
    if (word == "launch")
        return cmd_launch();
    if (word == "deploy")
        return cmd_deploy();
    if (word == "stop")
        return cmd_stop();
    if (word == "course")
        return cmd_course(lower_argument);
    if (word == "scan") {
        if (lower_argument == "mining")
            return cmd_scan_mining();
        return cmd_scan(lower_argument);
    }
    // "claim" with any argument other than "show" ends at "Huh?".
    if (word == "claim" && lower_argument == "show")
        return cmd_claim_show();
    // up and down move the spider only in depth, while the compass words in walk move it in the
    // plane.
    if (word == "up")
        return move_spider(0, 0, -1);
    if (word == "down")
        return move_spider(0, 0, 1);
    say("Huh? Type 'help' for the commands.\n");
}

void game_session::cmd_look() {
    // A controlled crew member on foot (aboard_ship 0) is described by room and takes priority
    // over a controlled ship.
    if (crew_state* member = company_.controlled_crew_state()) {
        if (member->aboard_ship == 0)
            return describe_room(*member);
    }
    ship_state* ship = company_.controlled_ship_state();
    if (!ship)
        return say("You control nothing at the moment.\n");
    sayf("\x1b[1m\x1b[37m%s\x1b[0m is %s", ship->name.c_str(), location_name(ship->location_type));
    if (ship->location_type == ship_location::interstellar)
        sayf(" at %.2f, %.2f (universe %d)", ship->interstellar_x, ship->interstellar_y, ship->universe);
    else if (!ship->system_center.empty()) {
        const system_body* body = nullptr;
        // system_of sets body when it finds the centre; only then is a name shown.
        hub_.world().system_of(ship->system_center, &body);
        if (body)
            sayf(" near %s [%s]", body->name.c_str(), body->location.c_str());
    }
    // Fuel is kept in hundredths: 1234 prints as "12.34" and 5 as "0.05".
    sayf(". Fuel %d.%02d.\n", ship->fuel / 100, ship->fuel % 100);
    if (ship->travelling())
        say("The engines are running.\n");
}

void game_session::describe_room(const crew_state& member) {
    const starport_layout* port = hub_.world().starport_at(member.starport);
    // The room index is checked against the layout before use, so a bad stored room gives a
    // message instead of an out-of-range read.
    if (!port || member.room < 0 || member.room >= static_cast<int>(port->rooms.size()))
        return say("You are nowhere in particular.\n");
    const starport_room_record& room = port->rooms[member.room];
    sayf("\x1b[1m\x1b[36m%s\x1b[0m, %s\n%s\n", room.short_desc.c_str(), port->printable_name.c_str(),
         room.long_desc.c_str());
    say("\x1b[32mExits:");
    bool any = false;
    // Eight exit slots; a negative entry means no exit that way.
    for (int slot = 0; slot < 8; ++slot)
        if (room.exits[slot] >= 0) {
            sayf(" %s", direction_name(slot));
            any = true;
        }
    say(any ? "\x1b[0m\n" : " none\x1b[0m\n");
    for (const ship_state& ship : company_.ships)
        if (member.room == 0 && ship.location_type == ship_location::docked &&
            ship.system_center == member.starport)
            sayf("Your ship %s lies in its clamps here.\n", ship.name.c_str());
}

void game_session::walk(int slot) {
    // While the controlled ship is mining, direction words steer the spider instead of walking a
    // crew member.
    if (stage_ == stage::playing && company_.controlled_ship_state() &&
        company_.controlled_ship_state()->location_type == ship_location::mining) {
        // One unit step per slot in x and y: slot 0 is (0, 1) and slot 2 is (1, 0).
        static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        static const int dy[8] = {1, 1, 0, -1, -1, -1, 0, 1};
        return move_spider(dx[slot], dy[slot], 0);
    }
    crew_state* member = company_.controlled_crew_state();
    if (!member || member->aboard_ship != 0)
        return say("You are not walking anywhere; you are aboard a ship.\n");
    const starport_layout* port = hub_.world().starport_at(member->starport);
    if (!port || member->room < 0 || member->room >= static_cast<int>(port->rooms.size()))
        return say("You cannot walk here.\n");
    int next = port->rooms[member->room].exits[slot];
    if (next < 0)
        return sayf("You cannot go %s from here.\n", direction_name(slot));
    // The room changes first, then the client gets the new position, the footstep sound and the
    // new room's description.
    member->room = next;
    qvclient_rpc::crewmember_data message;
    company_.fill_crew(*member, &message);
    output_.send_game_packet(server_packet::crew_pos, message);
    output_.send_sound(server_sounds::footstep);
    sayf("You walk %s.\n", direction_name(slot));
    describe_room(*member);
}

void game_session::cmd_score() {
    sayf("\x1b[1m\x1b[33mCompany %s\x1b[0m\n", display_character_name(name_).c_str());
    for (const ship_state& ship : company_.ships)
        sayf("  Ship %d  %-20s %-18s fuel %3d.%02d%s\n", ship.id, ship.name.c_str(),
             location_name(ship.location_type), ship.fuel / 100, ship.fuel % 100,
             ship.id == company_.controlled_ship ? "  (controlled)" : "");
    for (const crew_state& member : company_.crew) {
        const ship_state* aboard = company_.ship(member.aboard_ship);
        sayf("  Crew %d  %-20s %s%s\n", member.id, member.display_name().c_str(),
             aboard ? ("aboard " + aboard->name).c_str() : "on a starport",
             member.id == company_.controlled_crew ? "  (controlled)" : "");
    }
}

void game_session::cmd_who() {
    std::vector<std::string> names = hub_.playing_names();
    // One name gives "1 company", any other count "N companies".
    sayf("\x1b[1m\x1b[37m%llu compan%s in the game:\x1b[0m\n", static_cast<unsigned long long>(names.size()),
         names.size() == 1 ? "y" : "ies");
    for (const std::string& name : names) sayf("  %s\n", display_character_name(name).c_str());
}

void game_session::cmd_say(const std::string& text) {
    if (text.empty())
        return say("Say what?\n");
    // The raw argument keeps its case; chat_text only blanks control bytes and replaces invalid
    // UTF-8.
    const std::string clean = chat_text(text);
    // The speaker hears it on the channel like everyone else, so the client's channel settings decide where
    // the line shows.
    hub_.broadcast_chat("chat", display_character_name(name_) + " says, '" + clean + "'");
    output_.send_sound(server_sounds::chat);
}

void game_session::cmd_help(const std::string& topic) {
    // The topic arrives lower-cased; "me" answers for what is controlled now, any other non-empty
    // topic is refused, and no topic lists every command.
    if (topic == "me") {
        say("\x1b[1m\x1b[37mWhat you can do right now:\x1b[0m\n");
        if (crew_state* member = company_.controlled_crew_state(); member && member->aboard_ship == 0)
            return say(
                "  walk with n ne e se s sw w nw, 'look', 'return' to board a docked ship, 'recall'.\n");
        ship_state* ship = company_.controlled_ship_state();
        if (!ship)
            return say("  Take control of a ship or crew member with the buttons on the left.\n");
        // Each location lists only the commands that apply there; any other location type gets
        // "Nothing much".
        switch (ship->location_type) {
            case ship_location::interstellar:
                return say("  'course X Y' to fly to a cell, 'scan', 'stop'.\n");
            case ship_location::insystem:
                return say(
                    "  'course 0' for the centre, 'course N' for orbit N, 'course leave', 'scan', 'stop'.\n");
            case ship_location::close_orbit:
                return say(
                    "  'dock', 'land', 'scan', 'scan N', 'scan mining', 'claim show', 'course leave'.\n");
            case ship_location::docked:
                return say("  'undock', 'disembark'.\n");
            case ship_location::landed:
                return say("  'deploy', 'scan mining', 'claim show', 'launch'.\n");
            case ship_location::mining:
                return say("  move the spider with the directions, 'up', 'down', 'return'.\n");
            default:
                return say("  Nothing much.\n");
        }
    }
    if (!topic.empty())
        return sayf("There is no help on '%s'. Try 'help' or 'help me'.\n", topic.c_str());
    say("\x1b[1m\x1b[37mCommands\x1b[0m\n"
        "  look, score, who, say <text>, help, help me, version -server\n"
        "  undock, dock, disembark, return, land, launch, deploy, stop\n"
        "  course X Y (interstellar), course N / course leave (in a system)\n"
        "  scan, scan N, scan mining, claim show\n"
        "  n ne e se s sw w nw (walking a starport or moving the mining spider), up, down\n"
        "  recall, quit, quit -f, quit -check\n"
        "  fkey (list function keys), fkey N <command> (F1 to F12 run it), fkey N (clear)\n");
}

void game_session::run_function_key(int number) {
    // number comes from function_key_number, so it is 1 to 12 and index number - 1 is in range.
    const std::string& command = account_.function_keys[number - 1];
    if (command.empty())
        return sayf("F%d is not set. Use 'fkey %d <command>'.\n", number, number);
    // An account file edited by hand could make a key run itself.
    if (running_function_key_)
        return say("A function key cannot run a function key.\n");
    // The flag covers only this call; a stored command that names a key is refused inside it.
    running_function_key_ = true;
    game_command(command);
    running_function_key_ = false;
}

void game_session::cmd_fkey(const std::string& argument) {
    if (argument.empty()) {
        bool any = false;
        // Lists only the keys that are set, numbered from 1, with the heading printed before the
        // first one.
        for (size_t key = 0; key < account_.function_keys.size(); ++key)
            if (!account_.function_keys[key].empty()) {
                if (!any)
                    say("\x1b[1m\x1b[37mFunction keys\x1b[0m\n");
                sayf("  F%-3llu %s\n", static_cast<unsigned long long>(key + 1),
                     account_.function_keys[key].c_str());
                any = true;
            }
        if (!any)
            say("No function keys are set. Use 'fkey N <command>' for N from 1 to 12.\n");
        return;
    }
    const size_t blank = argument.find_first_of(" \t");
    const std::string number_text = argument.substr(0, blank);
    // A one-digit number is padded to reuse function_key_number: "3" becomes "f03" (3), "12" gives
    // 12, while "0", "13" and "003" give 0.
    const int number = function_key_number(number_text.size() == 1 ? "f0" + number_text : "f" + number_text);
    if (number == 0)
        return say("Usage: fkey, fkey N <command> or fkey N, for N from 1 to 12.\n");
    std::string command;
    if (blank != std::string::npos)
        for (char c : argument.substr(blank))
            command += static_cast<unsigned char>(c) < 32 || c == 127 ? ' ' : c;
    const size_t first = command.find_first_not_of(' ');
    command = first == std::string::npos ? "" : command.substr(first);
    while (!command.empty() && command.back() == ' ') command.pop_back();
    if (command.size() > longest_key_command)
        return sayf("That command is too long for a key (at most %llu characters).\n",
                    static_cast<unsigned long long>(longest_key_command));
    // The first word is lower-cased, so "F05" is refused as well as "f05".
    std::string first_word = lower_case(command.substr(0, command.find(' ')));
    if (function_key_number(first_word))
        return say("A function key cannot run a function key.\n");
    // Each change is a write of the account file: a flood of them is refused.
    if (hub_.now_ms() - key_window_start_ms_ >= key_change_window_ms ||
        hub_.now_ms() < key_window_start_ms_) {
        key_window_start_ms_ = hub_.now_ms();
        key_changes_in_window_ = 0;
    }
    if (++key_changes_in_window_ > key_changes_per_window)
        return sayf("Too many key changes; wait %llu seconds.\n",
                    static_cast<unsigned long long>(key_change_window_ms / 1000));
    // The key changes in memory at once; store_account then writes the account.
    account_.function_keys[number - 1] = command;
    if (command.empty())
        sayf("F%d is cleared.\n", number);
    else
        sayf("F%d now runs '%s'.\n", number, command.c_str());
    store_account();
}

void game_session::store_account() {
    // Without a worker pool the save runs at once on this thread.
    if (!hub_.workers()) {
        if (!hub_.accounts().save(account_))
            say("The server could not store it: it lasts until you log off.\n");
        return;
    }
    // At most one save is in flight: changes made meanwhile set account_changed_, and one more
    // save follows when it ends, so a burst of changes costs at most two writes.
    if (account_saving_) {
        account_changed_ = true;  // saved when the write in progress ends
        return;
    }
    account_saving_ = true;
    account_changed_ = false;
    // If the session has gone by the time the save finishes, the token has expired and the
    // callback does nothing, without touching this.
    std::weak_ptr<int> token = work_token_;
    submit_account_save([this, token](bool stored) {
        if (token.expired())
            return;
        account_saving_ = false;
        // The callback runs outside any command, so flush_reply sends the warning at once; it is
        // skipped once the player has left play.
        if (!stored && stage_ == stage::playing) {
            say("The server could not store your function keys: they last until you log off.\n");
            flush_reply();
        }
        if (account_changed_)
            store_account();
    });
}

void game_session::submit_account_save(std::function<void(bool)> then) {
    // Shared by the job, which sets it, and the completion, which reads it.
    auto stored = std::make_shared<bool>(false);
    account_store& accounts = hub_.accounts();
    // Each submission gets a higher generation; written, under the shared lock, holds the newest
    // one on disk.
    const uint64_t generation = ++account_generation_;
    // account_ is copied now, so later edits do not race the worker's write.
    auto work = [&accounts, copy = account_, saves = account_saves_, generation, stored] {
        std::lock_guard<std::mutex> hold(saves->lock);
        // A job that runs after a newer one has written does not overwrite it: with generation 4
        // written, a generation 3 job reports success without saving.
        if (generation <= saves->written) {
            *stored = true;  // a newer save of these keys is already on disk
            return;
        }
        *stored = accounts.save(copy);
        if (*stored)
            saves->written = generation;
    };
    // With no callback the job is submitted without a completion.
    if (!then) {
        hub_.workers()->submit(std::move(work), nullptr);
        return;
    }
    hub_.workers()->submit(std::move(work), [stored, then = std::move(then)] { then(*stored); });
}

void game_session::cmd_recall() {
    crew_state* member = company_.controlled_crew_state();
    // Only a crew member on foot can be recalled; it goes back to room 0 wherever it stood.
    if (member && member->aboard_ship == 0) {
        member->room = 0;
        qvclient_rpc::crewmember_data message;
        company_.fill_crew(*member, &message);
        output_.send_game_packet(server_packet::crew_pos, message);
        say("You make your way back to the docking ring.\n");
        return describe_room(*member);
    }
    say("There is nothing to recall.\n");
}

void game_session::cmd_break() {
    // Before play a break aborts log-in: echo comes back on if a password was being asked, the
    // pending password is dropped and the name prompt starts again.
    if (stage_ != stage::playing) {
        say("\n** Break **\n");
        if (stage_ == stage::new_password || stage_ == stage::repeat_password ||
            stage_ == stage::ask_password)
            echo_on();
        pending_password_.clear();
        ask_for_name();
        return;
    }
    bool stopped = false;
    // In play it resets the travel of every moving ship and reports each new position to the
    // client.
    for (ship_state& ship : company_.ships)
        if (ship.travelling()) {
            ship.travel = ship_travel{};
            send_ship_position(ship);
            stopped = true;
        }
    say(stopped ? "** Break ** All engines stopped.\n" : "** Break **\n");
}

void game_session::cmd_quit(const std::string& argument) {
    // "-check" only reports, "-f" leaves even with ships travelling, and any other argument is
    // refused.
    bool force = argument == "-f";
    if (argument == "-check") {
        if (company_.anything_travelling())
            return say("Some of your ships are still travelling.\n");
        return say("You may log off safely.\n");
    }
    if (!argument.empty() && !force)
        return say("Use 'quit', 'quit -f' or 'quit -check'.\n");
    if (company_.anything_travelling() && !force)
        return say("Some of your ships are still travelling. Use 'quit -f' to leave anyway.\n");
    server_log_event("%s ('%s') quit", peer_.c_str(), name_.c_str());
    say("Your company rests until you return. Goodbye.\n");
    // Flushed before the logoff event and the close, so the goodbye reaches the client first.
    flush_reply();
    output_.send_kv("event", "logoff", 0);
    // The stage changes before the close request, which process turns into a close once this
    // pass's packets are queued.
    stage_ = stage::closed;
    output_.close_after_send("quit");
}
