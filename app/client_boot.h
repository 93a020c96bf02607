// The boot sequence run once from velk_wx::OnInit: configuration directory, debug log, system
// configuration, TLS, image and OpenGL support, character configuration, command line, server main
// loop, themes, and last the main window. A failure before the main window exists ends the process
// with status 1.
#pragma once

#include <wx/cmdargs.h>

class velk_mw;
class velk_wx;

// app: the application that owns the tick; the main window is handed it.
velk_mw* run_client_boot(int argc, const wxCmdLineArgsArray& argv, velk_wx* app);
