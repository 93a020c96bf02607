// The core's side of the scripts' events (qv.on): delivery with the loop guard.
#include <lua.hpp>

#include <algorithm>

#include "foundation/clock.h"
#include "scripting/script_events.h"
#include "scripting/scripting_core.h"

bool scripting_core::has_handlers(const std::string& event) const {
    auto it = handlers_.find(event);
    return it != handlers_.end() && !it->second.empty();
}

void scripting_core::fire_event(const std::string& event, const std::string& argument,
                                const std::string& second) {
    auto it = handlers_.find(event);
    if (it == handlers_.end() || it->second.empty())
        return;
    // A handler that causes its own event (speaks in "speech_said", plays a sound in "sound_played")
    // would otherwise call itself without end.
    if (std::find(firing_.begin(), firing_.end(), event) != firing_.end())
        return;
    const script_event_kind* kind = find_script_event(event);
    const bool paced = kind != nullptr && kind->paced;
    const uint64_t now = paced ? get_time_ms() : 0;
    firing_.push_back(event);
    // A handler may add handlers (or a reload may drop them all): each is found again by its place.
    const size_t count = it->second.size();
    for (size_t i = 0; i < count; i++) {
        auto found = handlers_.find(event);
        if (found == handlers_.end() || i >= found->second.size())
            break;
        event_handler& handler = found->second[i];
        if (!handler.enabled)
            continue;
        if (paced) {
            if (now - handler.window_start_ms >= 1000) {
                handler.window_start_ms = now;
                handler.runs_in_window = 0;
            }
            if (++handler.runs_in_window > trigger_fire_limit_per_second) {
                handler.enabled = false;
                report("A script's '" + event + "' handler ran more than " +
                       std::to_string(trigger_fire_limit_per_second) +
                       " times in one second (does it cause its own event?); it is switched off.");
                continue;
            }
        }
        const int ref = handler.ref;
        lua_.call_ref(ref, [&](lua_State* L) {
            lua_pushlstring(L, event.data(), event.size());
            lua_pushlstring(L, argument.data(), argument.size());
            lua_pushlstring(L, second.data(), second.size());
            return 3;
        });
    }
    firing_.erase(std::find(firing_.begin(), firing_.end(), event));
}
