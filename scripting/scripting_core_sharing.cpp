// Sharing a character's automation: //export writes the player's items and the Lua scripts in one file
// (character_bundle.h), and //import first lists what a file holds, then adds it when confirmed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "config/safe_file_save.h"
#include "platform/fs.h"
#include "scripting/automation_file.h"
#include "scripting/scripting_core.h"
#include "scripting/trigger_kinds.h"

namespace {

// An export file is read whole; what is not a regular file of a sane size is refused rather than
// read, and so is an export that would be larger.
constexpr size_t max_shared_file = 4u << 20;

namespace fs = std::filesystem;

// Whether `path` lies inside `folder` once links among its folders are followed.
bool lies_inside(const fs::path& path, const fs::path& folder) {
    // A failure to resolve either path counts as outside, so the caller refuses instead of
    // writing.
    std::error_code error;
    const fs::path real_folder = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    const fs::path real = fs::weakly_canonical(path, error);
    if (error)
        return false;
    // Paths are compared component by component. For a folder /a/s, the path /a/s/x.lua is inside;
    // /a/s itself is not, because no component remains after the folder; /a/sx/y is not, because
    // "sx" differs from "s".
    const auto [folder_end, path_at] = std::mismatch(real_folder.begin(), real_folder.end(), real.begin(), real.end());
    return folder_end == real_folder.end() && path_at != real.end();
}

// The lines listing what automation text holds, one item each.
struct automation_listing {
    // The count the reader reported as loaded. It can differ from the number of lines, which also
    // hold disabled groups and skipped entries.
    int items = 0;
    std::vector<std::string> lines;
};

// The text is read into local sets, so listing a file leaves the player's own automation
// untouched. Lines come in the order: aliases, triggers, watches, timers, keys, switched-off
// trigger groups, skipped entries.
automation_listing list_automation(const std::string& text) {
    alias_set aliases;
    trigger_set triggers;
    timer_set timers;
    key_bindings keys;
    watch_set watches;
    const automation_load_report loaded = read_automation(text, {aliases, triggers, timers, keys, &watches});
    automation_listing out;
    out.items = loaded.loaded;
    for (const auto& a : aliases.all()) out.lines.push_back("alias " + a->pattern + " = " + a->expansion);
    for (const auto& t : triggers.all()) {
        // The kind's options follow the general ones, with a space between them only when both are
        // present.
        std::string options = trigger_options_text(t->once, t->gag, t->speak, t->group, t->highlight, t->sound,
                                                   t->speak_urgent);
        const std::string kind =
            trigger_kind_options_text(t->lines, t->prompt, t->colour, t->tab, t->within, t->notify);
        if (!kind.empty())
            options += (options.empty() ? "" : " ") + kind;
        out.lines.push_back("trigger {" + t->pattern + "} {" + t->send + "}" + (options.empty() ? "" : " " + options));
    }
    for (const auto& w : watches.all()) {
        const std::string options = watch_options_text(*w);
        out.lines.push_back("watch {" + w->text + "} {" + w->send + "}" + (options.empty() ? "" : " " + options));
    }
    for (const auto& t : timers.all()) {
        char seconds[64];
        // %g prints a short form, such as "1.5" or "60", and 64 bytes hold any double printed this
        // way.
        snprintf(seconds, sizeof seconds, "%g", t.seconds);
        out.lines.push_back(std::string("timer ") + (t.repeat ? "every " : "once after ") + seconds + " s: " + t.send);
    }
    for (const auto& [name, key] : keys.all()) out.lines.push_back("key " + name + " = " + key.send);
    for (const auto& group : triggers.disabled_groups()) out.lines.push_back("trigger group " + group + " off");
    for (const auto& skipped : loaded.skipped) out.lines.push_back("(skipped) " + skipped);
    return out;
}

// Reads an export file or an older automation file; false with the line to show.
bool read_shared_file(const std::string& path, character_bundle* bundle, std::string* answer) {
    std::string text, why;
    if (!platform_stat(path.c_str(), nullptr)) {
        *answer = "Could not read " + path + ".";
        return false;
    }
    if (!platform_read_regular_file(path, max_shared_file, &text, &why)) {
        *answer = "Could not import " + path + ": it " + why + ".";
        return false;
    }
    // Text that is not a bundle is taken as a plain automation file. The bundle is reset so that
    // it holds no scripts.
    if (!is_character_bundle(text)) {
        *bundle = character_bundle{};
        bundle->automation = std::move(text);
        return true;
    }
    if (!read_character_bundle(text, bundle, &why)) {
        *answer = "Could not import " + path + ": " + why + ". Nothing was added.";
        return false;
    }
    return true;
}

}  // namespace

// Walks the script folder recursively and takes every regular .lua file whose relative name passes
// valid_bundled_script_name. Each is read with the same size cap as an export. Each refusal adds
// to `problems` a line starting with "\n". A missing or unset folder gives no scripts and no
// problem.
std::vector<bundled_script> scripting_core::gather_scripts(std::string* problems) {
    std::vector<bundled_script> scripts;
    std::error_code error;
    if (script_folder_.empty() || !fs::is_directory(script_folder_, error))
        return scripts;
    const fs::path folder(script_folder_);
    // Links are not followed: what is exported is what lies in the folder.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // Names use "/" between folders on every platform.
        const fs::path relative = it->path().lexically_relative(folder);
        const std::string name = relative.generic_string();
        const std::string leaf = it->path().filename().string();
        // Entries whose name starts with a dot are skipped, and a dotted folder is not entered, so
        // ".git/x.lua" is never seen.
        if (!leaf.empty() && leaf[0] == '.') {
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        // is_regular_file follows links, so links are excluded by the separate is_symlink test.
        // "x.lua" is the shortest name taken.
        if (!it->is_regular_file(error) || it->is_symlink(error) || leaf.size() < 5 ||
            leaf.compare(leaf.size() - 4, 4, ".lua") != 0)
            continue;
        std::string why;
        bundled_script script{name, {}};
        if (!valid_bundled_script_name(name, &why) ||
            !platform_read_regular_file(it->path().string(), max_shared_file, &script.text, &why, script_folder_)) {
            *problems += "\n" + name + " was not exported: " + why + ".";
            continue;
        }
        scripts.push_back(std::move(script));
    }
    // Directory order is not fixed, so sorting by name gives the same file for the same scripts.
    std::sort(scripts.begin(), scripts.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return scripts;
}

// Writes the live aliases, triggers, timers, keys and watches together with the gathered scripts.
// The size limit is the one that import reads with, so whatever is exported can be read back.
// Script problems are reported only after the file is committed. script_count is set only on
// success.
bool scripting_core::export_to(const std::string& path, int* script_count) {
    std::string problems;
    character_bundle bundle;
    bundle.automation = write_automation({aliases, triggers, timers, keys, &watches});
    bundle.scripts = gather_scripts(&problems);
    // Without scripts the file is the automation text alone, as older clients wrote and read it.
    const std::string text = bundle.scripts.empty() ? bundle.automation : write_character_bundle(bundle);
    if (text.size() > max_shared_file) {
        report("Not exported: " + path + " would be larger than 4 MiB, more than an import reads.");
        return false;
    }
    velk_safe_file_save file(path);
    FILE* out = file.open();
    if (!out) {
        report("Could not write " + path + ".");
        return false;
    }
    fwrite(text.data(), 1, text.size(), out);
    if (!file.commit()) {
        report("Could not write " + path + " (the old file is kept).");
        return false;
    }
    // substr(1) drops the "\n" that starts the first problem.
    if (!problems.empty())
        report(problems.substr(1));
    if (script_count)
        *script_count = int(bundle.scripts.size());
    return true;
}

// Reads and lists the file without adding anything. For each script it notes whether a file of
// that name already lies in the script folder.
std::string scripting_core::describe_import(const std::string& path) {
    character_bundle bundle;
    std::string answer;
    if (!read_shared_file(path, &bundle, &answer))
        return answer;
    const automation_listing listing = list_automation(bundle.automation);
    answer = path + " holds " + std::to_string(listing.items) + " item(s) and " +
             std::to_string(bundle.scripts.size()) + " script(s):";
    for (const std::string& line : listing.lines) answer += "\n  " + line;
    for (const bundled_script& script : bundle.scripts) {
        std::error_code error;
        // If the check fails, exists returns false, and the script is shown as new.
        const bool replaces =
            !script_folder_.empty() && fs::exists(fs::path(script_folder_) / script.name, error);
        answer += "\n  script " + script.name + " (" + std::to_string(script.text.size()) + " bytes" +
                  (replaces ? ", replaces yours" : "") + ")";
    }
    answer += "\nNothing was added yet. To add " + std::string(bundle.scripts.empty() ? "them" : "them and run the scripts") +
              ": //import {" + path + "} yes";
    return answer;
}

// Returns "" on success, otherwise a reason that reads after "was not written:". The folders are
// made before lies_inside runs, so that weakly_canonical can follow every link among them.
std::string scripting_core::write_bundled_script(const bundled_script& script) {
    std::string why;
    if (!valid_bundled_script_name(script.name, &why))
        return why;
    const fs::path folder(script_folder_);
    const fs::path target = folder / fs::path(script.name);
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
        return "its folder could not be made (" + error.message() + ")";
    // A link among the folders could lead the file out of the script folder.
    if (!lies_inside(target, folder))
        return "it would leave the script folder";
    // symlink_status does not follow a link, so a link under that name is refused rather than
    // written through.
    const fs::file_status status = fs::symlink_status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return "something that is not a regular file has that name";
    velk_safe_file_save file(target.string());
    FILE* out = file.open();
    if (!out)
        return "it could not be written";
    fwrite(script.text.data(), 1, script.text.size(), out);
    if (!file.commit())
        return "it could not be written";
    return "";
}

// read_automation adds the file's items to the live sets. Scripts are written only when a script
// folder is set. Scripts are then reloaded once, even if none could be written.
std::string scripting_core::import_from(const std::string& path) {
    character_bundle bundle;
    std::string answer;
    if (!read_shared_file(path, &bundle, &answer))
        return answer;
    const automation_load_report loaded =
        read_automation(bundle.automation, {aliases, triggers, timers, keys, &watches});
    answer = "Imported " + std::to_string(loaded.loaded) + " item(s) from " + path + ".";
    for (const auto& skipped : loaded.skipped) answer += "\nSkipped " + skipped;
    if (bundle.scripts.empty())
        return answer;
    // An empty script folder is reported to the player as no character being logged in.
    if (script_folder_.empty())
        return answer + "\nNo character is logged in: its " + std::to_string(bundle.scripts.size()) +
               " script(s) were not written.";
    int written = 0;
    for (const bundled_script& script : bundle.scripts) {
        const std::string why = write_bundled_script(script);
        if (why.empty())
            ++written;
        else
            answer += "\nScript " + script.name + " was not written: " + why + ".";
    }
    answer += "\n" + std::to_string(written) + " script(s) written to " + script_folder_ + ".";
    const int ran = reload_scripts();
    answer += "\nScripts reloaded: " + std::to_string(ran) + " file(s) ran cleanly.";
    return answer;
}
