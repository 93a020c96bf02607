#pragma once
// Every sound the server ever names in a "sound" packet. The soundpack is generated from this list, so a
// name used anywhere else in the server must be added here first.
namespace server_sounds {
inline constexpr const char* beep = "ui/beep.ogg";
inline constexpr const char* login = "ui/login.ogg";
inline constexpr const char* error = "ui/error.ogg";
inline constexpr const char* chat = "ui/chat.ogg";
inline constexpr const char* engine = "ship/engine.ogg";
inline constexpr const char* dock = "ship/dock.ogg";
inline constexpr const char* undock = "ship/undock.ogg";
inline constexpr const char* arrive = "ship/arrive.ogg";
inline constexpr const char* scan = "ship/scan.ogg";
inline constexpr const char* flux_jump = "ship/flux_jump.ogg";
inline constexpr const char* land = "ship/land.ogg";
inline constexpr const char* footstep = "crew/footstep.ogg";
inline constexpr const char* hum = "ambient/hum.ogg";
inline constexpr const char* station = "ambient/station.ogg";

inline constexpr const char* all[] = {beep,   login, error,     chat, engine,   dock, undock,
                                      arrive, scan,  flux_jump, land, footstep, hum,  station};
}  // namespace server_sounds
