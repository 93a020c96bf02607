/*
 * Finds sound effects by name and plays them. get_sound_data() creates an effect on a name's first
 * request and keeps it for the pack's lifetime. It then tries the override, extra and default
 * soundpack folders in that order until one of them loads. try_play_sound() takes the first word
 * of its text as the name and queues a new playout while the buffer's reference count leaves room
 * for one.
 */
#include "audio/velk_soundpack.h"

#include <cstdio>

#include "audio/velk_audio_buffer.h"
#include "audio/velk_audio_object.h"
#include "audio/velk_sound_effect.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "foundation/velk_safe_relative_name.h"

velk_soundpack::~velk_soundpack() {
    // Effects are deleted only here; each one releases its buffer, and playouts that still hold
    // references keep it alive.
    for (auto& entry : sounds_) {
        delete entry.second;
    }
}

void velk_soundpack::set_paths(const char* local_path, const char* extra_path) {
    // The has_ flags tell a null path apart from an empty one.
    has_local_path_ = local_path != nullptr;
    local_path_ = local_path != nullptr ? local_path : "";
    has_extra_path_ = extra_path != nullptr;
    extra_path_ = extra_path != nullptr ? extra_path : "";
}

bool velk_soundpack::file_load_to_memory(velk_sound_effect* effect, const std::string& path,
                                         const char* kind) {
    bool opened = effect->load_from_ogg_file(path.c_str());
    // The path check accepts only a load from this very file, not an effect still LOADED from
    // another.
    if (effect->load_state() == velk_sound_effect::LOADED && effect->path() == path) {
        if (log_level > 2) {
            log_printf("velk_soundpack::file_load_to_memory() - got %s sound '%s'.\n", kind, path.c_str());
        }
        return true;
    }
    // A file that opened but failed to decode is logged from level 1, a file that could not be
    // opened only from level 3.
    if (opened) {
        if (log_level > 0) {
            log_printf("velk_soundpack::file_load_to_memory() - failed to decode %s soundpack file '%s'.\n",
                       kind, path.c_str());
        }
    } else if (log_level >= 3) {
        log_printf("velk_soundpack::file_load_to_memory() - unable to open %s soundpack file '%s'.\n", kind,
                   path.c_str());
    }
    return false;
}

velk_sound_effect* velk_soundpack::get_sound_data(const char* name) {
    const char* why = nullptr;
    // Names that velk_safe_relative_name() refuses are logged with its reason and never become
    // part of a path.
    if (!velk_safe_relative_name(name, &why)) {
        log_printf("Error in velk_soundpack::get_sound_data() - refused sound name '%s' (%s).\n",
                   name == nullptr ? "(null)" : name, why);
        return nullptr;
    }
    velk_sound_effect* effect;
    {
        // Only the map is guarded; the loading below runs after the lock is dropped.
        velk_mutex_lock guard(sounds_mutex_);
        auto found = sounds_.find(name);
        if (found == sounds_.end()) {
            // The effect stays in the map even when no file loads, so a later request tries the
            // folders again.
            found = sounds_.emplace(name, new velk_sound_effect(name)).first;
        }
        effect = found->second;
    }
    if (effect->load_state() == velk_sound_effect::LOADED) {
        if (log_level > 2) {
            log_printf("velk_soundpack::get_sound_data() - found sound '%s'.\n", name);
        }
        return effect;
    }
    // Example: the name door with local path /s tries /s/soundpack_overrides/door.ogg, then the
    // extra path's soundpack/door.ogg, then /s/soundpack/door.ogg.
    if (file_load_to_memory(effect, local_path_ + "/soundpack_overrides/" + name + ".ogg", "custom")) {
        return effect;
    }
    if (has_extra_path_ && file_load_to_memory(effect, extra_path_ + "/soundpack/" + name + ".ogg", "SVN")) {
        return effect;
    }
    if (file_load_to_memory(effect, local_path_ + "/soundpack/" + name + ".ogg", "default")) {
        return effect;
    }
    return nullptr;
}

bool velk_soundpack::try_play_sound(const char* text, stereo_gains gains) {
    if (!has_local_path_) {
        log_printf("Error in velk_soundpack::try_play_sound() - no soundpack path set yet.\n");
        return false;
    }
    if (text == nullptr) {
        return false;
    }
    string_buffer name;
    int length = 0;
    // The name is the text up to the first space, tab, newline or end, at most
    // string_buffer::capacity characters: door_open 0.5 gives door_open.
    while (length < string_buffer::capacity && text[length] != '\0' && text[length] != '\t' &&
           text[length] != '\n' && text[length] != ' ') {
        ++length;
    }
    name.append(text, static_cast<size_t>(length));
    velk_sound_effect* effect = get_sound_data(name.c_str());
    // An effect that never loaded a buffer cannot play.
    if (effect == nullptr || effect->buffer() == nullptr) {
        return false;
    }
    velk_audio_buffer* buffer = effect->buffer();
    // The effect holds one reference and each playout not yet destroyed holds another, finished
    // ones awaiting disposal included. This therefore admits a new playout only while fewer than
    // max_simultaneous_playouts exist.
    if (buffer->ref_count() < max_simultaneous_playouts + 1) {
        if (log_level > 2) {
            log_printf(
                "velk_soundpack::try_play_sound() - queueing %d channel, %d samples audio buffer for '%s'\n",
                buffer->channels(), static_cast<int>(buffer->frames()), name.c_str());
        }
        // The constructor queues the playout with the mixer, so the pointer is not kept here.
        new velk_audio_playout_from_buffer(buffer, gains);  // owned by the mixer from here on
        return true;
    }
    if (log_level >= 3) {
        log_printf("velk_soundpack::try_play_sound() - too many simultaneous playouts of '%s'\n",
                   name.c_str());
    }
    return false;
}
