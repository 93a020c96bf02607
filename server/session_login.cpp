// The login dialogue: welcome, name, password (with the client's echo switched off), character creation
// for new names, then the first packets of a game.
#include "server/game_hub.h"
#include "server/game_session.h"
#include "server/server_log.h"
#include "server/session_output.h"
#include "server/sound_names.h"

#include "client_rpc/proto/qvclient_gl_messages.pb.h"
#include "config/system_config.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Sent straight after a password prompt by ask_password; echo_on sends its partner, echo_on_bytes,
// once the answer has come in.
const char echo_off_bytes[] = {'\xff', '\xfe', '\x01', '\0'};
const char echo_on_bytes[] = {'\xff', '\xfd', '\x01', '\0'};

// 128 random bits as 32 hex digits: the dashed 36-character form does not fit what clients keep.
constexpr size_t uuid_length = 32;
// The random identifier below must fit the client's configured UUID limit, so the build fails if
// the hex length ever grows past it.
static_assert(uuid_length <= size_t(velk_client_system_config::max_uuid_length));

// Returns 16 random bytes from OpenSSL as lowercase hex, or an empty string when RAND_bytes
// reports failure.
std::string new_uuid() {
    unsigned char bytes[uuid_length / 2];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    // Sets the version nibble to 4 and the top variant bits to 10, as in a random (version 4)
    // UUID.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    char pair[3];
    for (unsigned char b : bytes) {
        // Each byte becomes exactly two hex digits plus a terminator, which fills pair: 0x4a gives
        // "4a", so 16 bytes give 32 characters.
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// Strips spaces and tabs at both ends; a line of blanks only gives an empty string. For example, "
// ab " has first 2 and last 3, giving substr(2, 2), which is "ab".
std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Ship and captain names: printable ASCII only, so nothing odd reaches the account file or other players.
bool printable_name(const std::string& text, size_t longest) {
    // An empty name, or one longer than longest, is refused before the characters are checked.
    if (text.empty() || text.size() > longest)
        return false;
    for (char c : text)
        if (c < 32 || c > 126 || c == '~')
            return false;
    return true;
}

}  // namespace

// Capitalises only a leading ASCII lowercase letter, so "ada" is shown as "Ada" and other names
// come back unchanged.
std::string display_character_name(const std::string& name) {
    std::string shown = name;
    if (!shown.empty() && shown[0] >= 'a' && shown[0] <= 'z')
        shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
    return shown;
}

void game_session::on_version_info(const std::string& version, const std::string& uuid,
                                   const std::string& protocol) {
    // Only the first versioninfo of a connection is acted on; later ones are only logged.
    if (stage_ != stage::awaiting_version) {
        server_log_event("%s sent versioninfo again; ignored", peer_.c_str());
        return;
    }
    // The precisions cap what a client can push into one log line: 40 characters of version and 20
    // of protocol.
    server_log_event("%s versioninfo client '%.40s' protocol '%.20s'", peer_.c_str(), version.c_str(),
                     protocol.c_str());
    client_uuid_ = uuid;
    // A missing UUID, or one starting with "DFLT", is replaced by a freshly made one that the
    // client is told to keep.
    if (uuid.empty() || uuid.compare(0, 4, "DFLT") == 0) {
        client_uuid_ = new_uuid();
        output_.send_kv("uuid", client_uuid_, 0);
    }
    send_welcome();
}

void game_session::send_welcome() {
    say("\x1b[1m\x1b[36m"
        "   ___                                   \n"
        "  / _ \\ _  _ ___ _ ___ ____ _ _ _  ___   \n"
        " | (_) | || / _ \\ '_\\ V / _` | ' \\/ -_)  \n"
        "  \\__\\_\\\\_,_\\___/_|  \\_/\\__,_|_||_\\___|  \n"
        "\x1b[0m\n"
        "\x1b[1m\x1b[33mWelcome to Quorvane\x1b[0m, \x1b[37ma reference server for the desktop client.\x1b[0m\n"
        "\x1b[32mFly between the stars, scan, mine and trade.\x1b[0m\n\n");
    ask_for_name();
}

void game_session::ask_for_name() {
    // Every path back to the start of the login lands here, so the stage is reset together with
    // the prompt.
    stage_ = stage::ask_name;
    say("By what name shall your company be known? ");
    flush_reply();
}

// Does not change the stage; each caller sets the stage that will read the answer before calling
// this.
void game_session::ask_password(const char* text) {
    say(text);
    say(echo_off_bytes);
    flush_reply();
}

// Called first by each handler that reads a password answer, so echo is switched back on whether
// or not the answer is accepted.
void game_session::echo_on() {
    say(echo_on_bytes);
    say("\n");
}

void game_session::login_line(const std::string& raw) {
    // Passwords are taken as typed; every other answer without surrounding blanks.
    std::string line = trimmed(raw);
    // Lines that arrive in any other stage, such as before versioninfo or after login, are dropped
    // here.
    switch (stage_) {
        case stage::ask_name:
            return login_name(line);
        case stage::confirm_new_name:
            return login_confirm_name(line);
        case stage::new_password:
            return login_new_password(raw);
        case stage::repeat_password:
            return login_repeat_password(raw);
        case stage::ship_name:
            return login_ship_name(line);
        case stage::captain_name:
            return login_captain_name(line);
        case stage::ask_password:
            return login_password(raw);
        default:
            return;
    }
}

void game_session::login_name(const std::string& line) {
    std::string lower = account_store::normalise_name(line);
    // An empty result from normalise_name marks a name it rejects, which restarts the name prompt.
    if (lower.empty()) {
        say("Names are 3 to 16 letters, nothing else.\n");
        ask_for_name();
        return;
    }
    name_ = lower;
    // A known name goes straight to the password prompt, and an unknown one to the confirmation
    // step; name_ holds the lowercased form either way.
    if (hub_.accounts().exists(lower)) {
        stage_ = stage::ask_password;
        ask_password("Password: ");
        return;
    }
    stage_ = stage::confirm_new_name;
    say("A new company, " + display_character_name(lower) + "? (y/n) ");
    flush_reply();
}

void game_session::login_confirm_name(const std::string& line) {
    // Any answer not starting with y or Y, including an empty line, starts over with a new name.
    if (line.empty() || (line[0] != 'y' && line[0] != 'Y'))
        return ask_for_name();
    // Checked again because another session may have created the same name since login_name
    // looked.
    if (hub_.accounts().exists(name_)) {
        say("Someone has just taken that name.\n");
        return ask_for_name();
    }
    output_.send_kv("event", "newcreate", 0);
    say("\x1b[1m\x1b[32mCharacter creation\x1b[0m\n");
    stage_ = stage::new_password;
    ask_password("Choose a password (at least 6 characters): ");
}

void game_session::login_new_password(const std::string& raw) {
    echo_on();
    // On a refused length the stage stays new_password, and the prompt switches echo off again for
    // the next try.
    if (raw.size() < 6 || raw.size() > 128)
        return ask_password("Passwords are 6 to 128 characters. Choose a password: ");
    pending_password_ = raw;
    stage_ = stage::repeat_password;
    ask_password("Repeat the password: ");
}

void game_session::login_repeat_password(const std::string& raw) {
    echo_on();
    // On a mismatch the first entry is dropped and both entries are asked for again.
    if (raw != pending_password_) {
        pending_password_.clear();
        stage_ = stage::new_password;
        return ask_password("The passwords differ. Choose a password: ");
    }
    stage_ = stage::ship_name;
    say("Name your first ship: ");
    flush_reply();
}

void game_session::login_ship_name(const std::string& line) {
    if (!printable_name(line, 30)) {
        say("Ship names are 1 to 30 plain characters. Name your first ship: ");
        return flush_reply();
    }
    pending_ship_name_ = line;
    stage_ = stage::captain_name;
    say("Your captain's first and last name: ");
    flush_reply();
}

void game_session::login_captain_name(const std::string& line) {
    // A space is required. Because the line is already trimmed, it always sits between two
    // non-blank parts.
    if (!printable_name(line, 40) || line.find(' ') == std::string::npos) {
        say("Give a first and a last name, for example 'Ada Varn': ");
        return flush_reply();
    }
    // Splits at the first space and trims the rest, so "Ada  Van Varn" gives "Ada" and "Van Varn".
    captain_first_ = line.substr(0, line.find(' '));
    captain_last_ = trimmed(line.substr(line.find(' ')));
    finish_creation();
}

void game_session::login_password(const std::string& raw) {
    echo_on();
    auto account = std::make_shared<account_record>();
    // An unknown or unreadable account goes down the same path as a wrong password, so the player
    // sees the same reply.
    if (!hub_.accounts().load(name_, account.get()))
        return password_checked(false, *account);
    auto matches = std::make_shared<bool>(false);
    // The check runs through run_slow; the result is shared through matches so the completion step
    // can read what the work step wrote. The work step keeps its own copy of the password and
    // wipes it afterwards.
    run_slow(
        [matches, password = raw, record = account->password]() mutable {
            *matches = check_password(password, record);
            std::fill(password.begin(), password.end(), '\0');
        },
        [this, matches, account] { password_checked(*matches, *account); });
}

void game_session::password_checked(bool matches, const account_record& account) {
    if (matches) {
        // A right password still fails if a session is already playing this company.
        if (hub_.playing_session(name_)) {
            say("That company is already being played.\n");
            return ask_for_name();
        }
        server_log_event("%s logged in as '%s'", peer_.c_str(), name_.c_str());
        account_ = account;
        company_ = make_starting_company(hub_.world(), account);
        return enter_game();
    }
    server_log_event("%s wrong password for '%s'", peer_.c_str(), name_.c_str());
    output_.send_sound(server_sounds::error);
    // The third wrong password in this session closes the connection after the goodbye has been
    // sent.
    if (++password_failures_ >= 3) {
        say("Wrong password. Goodbye.\n");
        flush_reply();
        stage_ = stage::closed;
        output_.close_after_send("too many wrong passwords");
        return;
    }
    say("Wrong password.\n");
    ask_for_name();
}

void game_session::finish_creation() {
    auto made = std::make_shared<password_record>();
    auto hashed = std::make_shared<bool>(false);
    std::string password;
    // Moving the password out leaves pending_password_ empty, so only the lambda's copy remains,
    // and that copy is wiped after hashing.
    password.swap(pending_password_);
    run_slow(
        [made, hashed, password = std::move(password), iterations = hub_.password_iterations()]() mutable {
            *hashed = make_password_record(password, iterations, made.get());
            std::fill(password.begin(), password.end(), '\0');
        },
        [this, made, hashed] { store_new_company(*hashed, *made); });
}

void game_session::store_new_company(bool hashed, const password_record& password) {
    if (!hashed) {
        say("The server could not store your password; try again later.\n");
        ask_for_name();
        return;
    }
    account_record account;
    account.name = name_;
    account.ship_name = pending_ship_name_;
    // Seconds since the epoch, as returned by std::time.
    account.created = static_cast<long long>(std::time(nullptr));
    account.password = password;
    account.first_name = captain_first_;
    account.last_name = captain_last_;
    // Existence is checked again because the hashing step may have let another session take the
    // name. A failed save gets the same reply.
    if (hub_.accounts().exists(name_) || !hub_.accounts().save(account)) {
        say("That company could not be created; try another name.\n");
        ask_for_name();
        return;
    }
    server_log_event("%s created company '%s'", peer_.c_str(), name_.c_str());
    account_ = account;
    company_ = make_starting_company(hub_.world(), account);
    enter_game();
}

void game_session::enter_game() {
    stage_ = stage::playing;
    output_.send_kv("login", name_, 0);
    qvclient_rpc::gl_mesh mesh;
    fill_mesh_message(hub_.world().template_mesh(), &mesh);
    output_.send_game_packet(server_packet::planet_gl_mesh, mesh);
    // The client gets the system of every ship, and the starport of every crew member who has one,
    // before the roster and control state.
    for (const ship_state& ship : company_.ships) send_system_for(ship);
    for (const crew_state& member : company_.crew)
        if (!member.starport.empty())
            send_starport(member.starport);
    send_roster();
    send_control();
    output_.send_sound(server_sounds::login);
    sayf("\n\x1b[1m\x1b[32mWelcome aboard, %s.\x1b[0m Type 'help' for the commands.\n",
         display_character_name(name_).c_str());
    cmd_look();
    flush_reply();
    // The first timed event for this session is set 20000 ms after entering the game.
    next_event_ms_ = hub_.now_ms() + 20000;
}
