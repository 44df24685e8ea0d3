// The engine's start-up settings: the command line over the preferences.
//
// Start-up reads, in order: the preference defaults, the preference file
// (the -preferences file, else the preference folder's "preferences"), then
// the options of the command line, each applied in its turn, so that the
// command line overrides the file and a later option an earlier one.  The
// program name (first word, or -name) selects the file lines that apply and
// is known before the file is read, as is the -preferences file.
//
// Invariant: `engine_start_up` is filled once by main before either role
// (listener or task process) begins and is read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/char_tables.h"
#include "engine/workspace/preferences.h"


struct StartUp {
    std::string program_name;
    std::string preference_file;
    std::string desktop_folder;
    std::string appdata_folder;
    CharacterSet character_set = CharacterSet::W;
    Preferences prefs;
    Preferences defaults_snapshot;   // the block as the defaults left it
    Preferences loaded_snapshot;     // the block after the command line
    bool workspace_to_load = false;  // a workspace was named at start-up
    std::string ap_library_path;     // empty: the auxiliary processors' default
    std::string port_file;           // -portfile: where the listener writes the port it listens on
};

extern StartUp engine_start_up;

// Defaults, the preference file (a missing one is skipped), then the
// options of `args` (the program's words, the first being its name).
// False on a usage error: an unknown option, a missing value, a number that
// is not one, a workspace word that is not the last, a -kb word other than
// "apl" or "ascii", or a character set that names no table pair.
bool parse_command_line(const std::vector<std::string>& args, StartUp& start);

// The clamps and derived values applied after the command line: the print
// width and session length kept in range, the host-text tables of
// `charset` put in force, the workspace-to-load flag, a
// blank workspace name for a session on standard output, and the
// auxiliary-processor library path.
void finish_preferences(StartUp& start);

// The usage text, as written to standard output before exiting with 1.
std::string usage_text(std::string_view program);
