#pragma once
// Every sound the server ever names in a "sound" packet; the client looks each up as <name>.ogg. The
// soundpack is generated from this list, so a name used anywhere else in the server must be added here
// first.
namespace server_sounds {
inline constexpr const char* beep = "ui/beep";
inline constexpr const char* login = "ui/login";
inline constexpr const char* error = "ui/error";
inline constexpr const char* chat = "ui/chat";
inline constexpr const char* engine = "ship/engine";
inline constexpr const char* dock = "ship/dock";
inline constexpr const char* undock = "ship/undock";
inline constexpr const char* arrive = "ship/arrive";
inline constexpr const char* scan = "ship/scan";
inline constexpr const char* flux_jump = "ship/flux_jump";
inline constexpr const char* land = "ship/land";
inline constexpr const char* footstep = "crew/footstep";
inline constexpr const char* hum = "ambient/hum";
inline constexpr const char* station = "ambient/station";

inline constexpr const char* all[] = {beep,   login, error,     chat, engine,   dock, undock,
                                      arrive, scan,  flux_jump, land, footstep, hum,  station};
}  // namespace server_sounds
