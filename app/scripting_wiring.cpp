#include "app/scripting_wiring.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/client_screens.h"
#include "app/desktop_notices.h"
#include "app/speech_wiring.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "scripting/character_files.h"
#include "scripting/model_completion_words.h"
#include "scripting/received_line.h"

namespace {
constexpr int ANSI_COLOR_BLACK = '0';

// The display knows the eight ANSI colours: each channel is on from half brightness. Black would not
// show on the black background, so it is white.
int nearest_ansi_colour(uint32_t rgb) {
    int red = ((rgb >> 16) & 0xff) >= 0x80, green = ((rgb >> 8) & 0xff) >= 0x80, blue = (rgb & 0xff) >= 0x80;
    int index = red | (green << 1) | (blue << 2);
    return index == 0 ? 7 : index;
}
}  // namespace

scripting_wiring::scripting_wiring(client_session& session, const velk_mw_ports& ports, game_model& model)
    : session_(session),
      ports_(ports),
      model_(model),
      reader_(model),
      core_(std::make_unique<scripting_core>(static_cast<script_port&>(*this), &reader_)),
      commands_(*core_) {
    // Before any character logs in, "//lua" and the typed words still have a Lua state with its qv
    // table (no script folder: nothing runs).
    core_->reload_scripts();
    completion_.set_model_words([this] { return model_completion_words(model_); });
    std::vector<std::string> help = client_screens::command_list();
    const std::vector<std::string> scripting_help = script_commands::help_lines();
    help.insert(help.end(), scripting_help.begin(), scripting_help.end());
    completion_.set_client_words(tab_completion::words_after_slashes(help));
}

scripting_wiring::~scripting_wiring() {
    set_speech(nullptr);
}

void scripting_wiring::set_speech(speech_wiring* speech) {
    if (speech_ != nullptr) {
        speech_->set_said_listener(nullptr);
    }
    speech_ = speech;
    if (speech_ != nullptr) {
        speech_->set_said_listener([this](std::string_view text) {
            if (core_->has_handlers("speech_said")) {
                core_->fire_event("speech_said", std::string(text));
            }
        });
    }
}

bool scripting_wiring::run_command(const std::string& line) {
    if (!commands_.handles(line)) {
        return false;
    }
    std::string answer = commands_.run(line);
    if (!answer.empty()) {
        echo(answer, no_colour);
    }
    return true;
}

void scripting_wiring::send_typed(const std::string& line) {
    if (!ports_.input->masked()) {
        pass_lines_to_completion();
        completion_.add_history(line);
    }
    script_input_result result = core_->process_input(line);
    for (const std::string& command : result.commands) {
        send(command);
    }
}

// With no trigger a line needs nothing but its place in the recent text for Tab completion: the
// words are only picked out of the lines (their colour codes stripped) when Tab or a typed line needs
// them, from the newest text only.
void scripting_wiring::lines_passed(std::string_view start, std::string_view lines) {
    keep_for_completion(start, lines);
}

void scripting_wiring::keep_for_completion(std::string_view start, std::string_view lines) {
    unread_lines_.append(start);
    unread_lines_.append(lines);
    // Completion keeps only its newest text: older lines would be dropped there unread. Twice its
    // size in raw bytes, colour codes included, still fills it.
    const size_t keep = 2 * tab_completion::kept_bytes;
    if (unread_lines_.size() > 2 * keep) {
        size_t cut = unread_lines_.find('\n', unread_lines_.size() - keep);
        unread_lines_.erase(0, cut == std::string::npos ? unread_lines_.size() : cut + 1);
    }
}

void scripting_wiring::pass_lines_to_completion() {
    size_t start = 0;
    while (start < unread_lines_.size()) {
        size_t end = unread_lines_.find('\n', start);
        if (end == std::string::npos) {
            end = unread_lines_.size();
        }
        std::string_view line(unread_lines_.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        completion_.add_received_text(received_line::plain_text(line));
        start = end + 1;
    }
    unread_lines_.clear();
}

void scripting_wiring::prompt_through_triggers(std::string_view prompt) {
    const received_line line = received_line::from_raw(prompt);
    if (core_->has_triggers()) {
        core_->process_prompt(line);
    }
    core_->fire_event("prompt", line.plain);
}

bool scripting_wiring::triggers_active() const {
    return core_->has_triggers() || core_->has_handlers("received_line");
}

bool scripting_wiring::line_through_triggers(std::string_view line, bool unshown, std::string* coloured) {
    if (!core_->has_triggers()) {
        keep_for_completion(line, "\n");
        if (core_->has_handlers("received_line")) {
            core_->fire_event("received_line", received_line::plain_text(line));
        }
        return true;
    }
    pass_lines_to_completion();
    const received_line received = received_line::from_raw(line);
    completion_.add_received_text(received.plain);
    line_in_triggers_ = &received.plain;
    line_left_to_game_text_ = false;
    script_line_result result = core_->process_line(received);
    line_in_triggers_ = nullptr;
    // Every line the game sent, gagged or not: the event tells what arrived, not what is shown.
    core_->fire_event("received_line", received.plain);
    if (result.gag) {
        // Gagged, the line is not spoken as game text: a trigger that asked to speak it is heard.
        if (line_left_to_game_text_)
            speak(received.plain);
        return false;
    }
    // Highlights are placed only when none of the line was shown before its end.
    if (!unshown || result.highlights.empty())
        return true;
    coloured->clear();
    size_t at = 0;
    for (const script_highlight& mark : result.highlights) {
        if (mark.raw_begin < at || mark.raw_end > line.size() || mark.raw_begin >= mark.raw_end) {
            continue;
        }
        char code[16];
        // Two sequences: the display reads one parameter per sequence.
        std::snprintf(code, sizeof code, "\x1b[1m\x1b[3%dm", nearest_ansi_colour(mark.rgb));
        coloured->append(line, at, mark.raw_begin - at);
        *coloured += code;
        coloured->append(line, mark.raw_begin, mark.raw_end - mark.raw_begin);
        *coloured += "\x1b[0m";
        at = mark.raw_end;
    }
    coloured->append(line, at, std::string::npos);
    return true;
}

bool scripting_wiring::key_pressed(const std::string& key) {
    return core_->key_bound(key) && core_->run_key(key);
}

std::string scripting_wiring::complete_line(const std::string& line) {
    if (ports_.input->masked()) {
        return line;
    }
    pass_lines_to_completion();
    return completion_.complete(line);
}

void scripting_wiring::connected() {
    core_->fire_event("connected");
}

void scripting_wiring::disconnected() {
    core_->fire_event("disconnected");
    // The log-off: what the scripts keep is saved after their own "disconnected" handlers ran.
    save_store();
}

void scripting_wiring::channel_line(const std::string& channel, const std::string& text) {
    core_->fire_event("channel_line", channel, text);
}

void scripting_wiring::sound_played(const std::string& name) {
    core_->fire_event("sound_played", name);
}

void scripting_wiring::focus_changed(bool active) {
    core_->fire_event(active ? "focus_in" : "focus_out");
}

void scripting_wiring::save_store() {
    if (!core_->store_path().empty()) {
        core_->save_store();
    }
}

void scripting_wiring::logged_in(const std::string& name) {
    character_files files = character_files_for(name);
    if (files.automation_path.empty()) {
        log_printf("scripting_wiring: character name '%.40s' refused, no scripting files.\n", name.c_str());
    } else {
        reopen_capture_tabs(files.tabs_path);
        core_->set_character(files.automation_path, files.script_folder, files.store_path);
    }
    core_->fire_event("logged_in", name);
}

game_model_listener* scripting_wiring::wrap_listener(game_model_listener* next) {
    listener_ = std::make_unique<scripting_model_listener>(model_, *core_, next);
    return listener_.get();
}

void scripting_wiring::send(const std::string& command) {
    if (dry_run_) {
        echo("Would send: " + command, 0x808080);
        log_printf("dry run: would send '%.200s'\n", command.c_str());
    } else if (session_.connected()) {
        session_.link()->send_command(command.c_str());
    } else if (log_level >= 1) {
        log_printf("scripting_wiring: not connected, '%.80s' not sent.\n", command.c_str());
    }
}

void scripting_wiring::echo(const std::string& text, uint32_t rgb) {
    mw_display_port& display = *ports_.display;
    display.reset_colors();
    display.append_text("\n");
    if (rgb != no_colour) {
        display.set_ansi_codes(ANSI_ATTR_BRIGHT, ANSI_COLOR_BLACK + nearest_ansi_colour(rgb));
    }
    display.append_text(text.c_str());
    display.reset_colors();
    display.refresh();
}

void scripting_wiring::reopen_capture_tabs(const std::string& path) {
    capture_tabs_path_ = path;
    std::string why;
    if (!capture_tabs_.load(path, &why)) {
        echo("The capture tabs were not made again: " + why + ".", no_colour);
    }
    if (ports_.channels == nullptr || capture_tabs_.names().empty()) {
        return;
    }
    for (const std::string& tab : capture_tabs_.names()) {
        ports_.channels->open_tab(tab.c_str());
    }
    ports_.channels->refresh_all();
}

// A capture tab is a channel tab of the script's naming: the text goes in as channel text does, with
// its "~" doubled, since game text carries no tilde colour codes and must not gain any.
void scripting_wiring::echo_to(const std::string& tab, const std::string& text, bool speak) {
    if (ports_.channels == nullptr) {
        return;
    }
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        escaped += c;
        if (c == '~') {
            escaped += '~';
        }
    }
    ports_.channels->channel_text(tab.c_str(), "\n");
    ports_.channels->channel_text(tab.c_str(), escaped.c_str());
    ports_.channels->refresh_all();
    // A new tab is kept for the character at once: tabs are made rarely, and a crash keeps them too.
    std::string why;
    if (capture_tabs_.note(tab) && !capture_tabs_path_.empty() && !capture_tabs_.save(capture_tabs_path_, &why)) {
        log_printf("scripting_wiring: %s.\n", why.c_str());
    }
    if (speak && speech_ != nullptr) {
        speech_->policy().channel_text(text);
    }
}

void scripting_wiring::play_sound(const std::string& name) {
    if (ports_.sound != nullptr && ports_.settings->system_audio_enable()) {
        ports_.sound->play(name.c_str());
    } else if (log_level > 1) {
        log_printf("scripting_wiring: sound '%.80s' not played.\n", name.c_str());
    }
}

void scripting_wiring::notify(const std::string& text) {
    if (notices_ != nullptr) {
        notices_->notify(text, get_time_ms());
    }
}

void scripting_wiring::status_lines_changed() {
    if (status_listener_) {
        status_listener_();
    }
}

std::vector<status_extra_line> scripting_wiring::status_lines_shown() const {
    std::vector<status_extra_line> shown;
    for (const script_status_line& line : core_->status.lines()) {
        status_extra_line row;
        row.text = line.text.empty() ? line.name : line.text;
        if (line.gauge) {
            row.gauge = true;
            row.fraction = line.gauge->fraction();
            row.gauge_text = script_status_lines::gauge_words(*line.gauge);
        }
        shown.push_back(std::move(row));
    }
    return shown;
}

void scripting_wiring::speak_urgent(const std::string& text) {
    if (speech_ != nullptr)
        speech_->policy().urgent(text);
}

void scripting_wiring::speak(const std::string& text) {
    if (speech_ == nullptr || !speech_->enabled()) {
        return;
    }
    // A trigger that speaks its line while all game text is spoken anyway would say it twice.
    if (line_in_triggers_ != nullptr && *line_in_triggers_ == text && speech_->policy().settings().speak_game_text) {
        line_left_to_game_text_ = true;
        return;
    }
    const std::string spoken = speakable_text(text, speech_policy::line_limit);
    if (!spoken.empty()) {
        speech_->output().say(spoken, speech_priority::normal, speech_kind::game);
    }
}
