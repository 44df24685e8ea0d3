// The installation settings of the engine and the front end: named text values that say where the
// installation and the preference folder are.
//
// A value comes from the environment variable KOVA_<NAME> when that is set
// and not empty, else from the line "NAME=value" of the configuration file
// ($XDG_CONFIG_HOME/kova/config, or ~/.config/kova/config); absent when
// neither names it.  The file is read at every look-up, so a changed file
// takes effect without a restart; look-ups are rare (start-up only).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of `name` ("PATH", "PREFSPATH"), or nothing.
std::optional<std::string> config_value(std::string_view name);

// The user's own configuration folder: $XDG_CONFIG_HOME/kova, else
// ~/.config/kova, else the current folder.  It holds the configuration file
// "config" and is the default preference folder.
std::string user_config_folder();

// Takes others' access away from the user's configuration folder when an
// earlier version left it open to them (make_folder_private); the current
// folder, which stands in for it without a home, is never changed.
void keep_config_folder_private();

// The user's own data folder by the XDG rules: $XDG_DATA_HOME/kova when
// that is an absolute path, else ~/.local/share/kova, else the current
// folder.
std::string user_data_folder();

// The default workspace library: the folder "ws" in the user's data folder,
// ending in "/".  It is the user's to write, unlike the installation.
std::string default_library_folder();

// The installation folder (the value "PATH", else the folder above the
// running program's folder when that is named "bin", else /opt/kova) joined
// with a sub-folder and a name; an empty name leaves the path ending in "/".
std::string program_path(std::string_view sub_folder, std::string_view name);
// The preference folder (the value "PREFSPATH", else the user's own
// configuration folder) joined with a name.
std::string prefs_path(std::string_view name);
