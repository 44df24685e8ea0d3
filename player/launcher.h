// The launcher of packaged applications: the program that the engine copies
// as the stub "kova_pack.stb" in front of a packaged workspace.  It checks
// that its own file carries a packaged workspace (the trailer's magic as
// the file's last four bytes), loads the two runtime libraries, which lie
// outside this system, and hands control to the support library's entry
// point `StartPlayer`, which runs the workspace.  It never reads the image
// itself, has no window of its own and says everything through message
// boxes.
//
// Invariants:
// - Both runtime libraries stay loaded exactly while `StartPlayer` runs;
//   the support library is freed first, then the runtime library.
// - A library is looked for by its plain name (the system's search), then
//   in the bin folder of the installation named by the setting "PATH".
#pragma once

#include <QMessageBox>
#include <optional>
#include <string>
#include <string_view>

// The runtime libraries, by this platform's library names, and the entry
// point the launcher calls (no arguments, result ignored).
inline constexpr const char* SUPPORT_LIBRARY = "libKovaSupport4.so";
inline constexpr const char* RUNTIME_LIBRARY = "libkovarun4.so";
inline constexpr const char* START_ENTRY = "StartPlayer";
using StartPlayerEntry = int (*)();

// The download page of the runtime libraries.
inline constexpr const char* RUNTIME_DOWNLOAD_PAGE = "https://www.tarnwick.com/kova/runtime";

// The whole launch for this program's own file (found through
// /proc/self/exe).  The result carries no meaning.
int run_packaged_application();

// The launch for `program_file`; an empty name stands for a program whose
// name is not available.  0 after `StartPlayer` ran, else 1.
int launch_packaged_file(const std::string& program_file);

// The installation folder (the setting "PATH", one trailing separator
// removed), the sub-folder and the file joined with "/"; an empty file
// leaves a trailing "/".  Nothing when the setting is absent.
std::optional<std::string> install_subfolder_path(std::string_view sub_folder, std::string_view file);

// Test hook: when set, every message box is handed to it in place of being
// shown, and the button it answers counts as the user's choice.
using MessageBoxHook = QMessageBox::StandardButton (*)(QMessageBox& box);
void set_message_box_hook(MessageBoxHook hook);
