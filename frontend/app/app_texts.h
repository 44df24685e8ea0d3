// The texts the application layer shows: captions, labels and messages.
// The application title is the program's name on this platform, as the
// session banner gives it; it is also the windows' class.
#pragma once

namespace kovawin {

// Keeps the wording shown to the user in one place, as plain C strings that code turns into
// captions, labels and messages. Each constant is inline, so many source files can include the
// header and still share one definition. Two kinds of placeholder occur and must not be mixed up:
// texts with %d or %s are printf formats, while %1 and %2 are markers for QString::arg. A change
// to a placeholder therefore needs the same change where the text is filled in.
inline constexpr const char* APPLICATION_TITLE = "Kova for Linux";
inline constexpr const char* MAIN_FORM_CAPTION = "Kova";
inline constexpr const char* SPLASH_LINE = "An APL environment";
inline constexpr const char* ERROR_CAPTION = "Kova Error";
inline constexpr const char* WARNING_CAPTION = "Kova Warning";
inline constexpr const char* PROFILING_ABORTED_TEXT =
    "Profiling was aborted because of insufficient memory or an internal error";

inline constexpr const char* ILLEGAL_COMMAND_LINE_TEXT = "Illegal command line-option";
inline constexpr const char* NO_INITIAL_TASK_TEXT = "Cannot create initial APL task";
// Help pages open in the desktop's web browser; without one, the page is
// named.
inline constexpr const char* HELP_PAGE_NOT_SHOWN =
    "The help page cannot be shown: no web browser opened it.\n\n%1\n\nOpen the page in a web browser to read it.";
inline constexpr const char* UNKNOWN_ERROR_TEXT = "An unknown application error has occurred - quitting APL";
// Takes one int, a size in kilobytes. QString::arg would not fill %d, since it looks for numbered
// markers.
inline constexpr const char* INVALID_WS_SIZE_FORMAT = "Invalid WS size (less than %d KB). Program aborted";
inline constexpr const char* CANNOT_START_ENGINE_TEXT = "Cannot start the 64-bit interpreter kova64_server";

inline constexpr const char* OK_BOTTOM_CAPTION = "Dialog";
inline constexpr const char* STD_DIALOG_CAPTION = "APL";
inline constexpr const char* OK_TEXT = "OK";
inline constexpr const char* CANCEL_TEXT = "Cancel";
// The ampersand is not shown as such: Qt makes the H after it the keyboard shortcut, Alt+H.
inline constexpr const char* HELP_TEXT = "&Help";

inline constexpr const char* CONNECT_CAPTION = "Start Kova Session";
inline constexpr const char* CONNECT_HOST_LABEL = "Host:";
inline constexpr const char* CONNECT_PORT_LABEL = "TCP/IP Port Number:";
inline constexpr const char* CONNECT_LOCAL32 = "Local Kova running inside this program";
inline constexpr const char* CONNECT_LOCAL64 = "Local Kova64 (64-bit) running on this machine";
inline constexpr const char* CONNECT_REMOTE = "Remote Kova or Kova64 Server running on:";

inline constexpr const char* ABOUT_CAPTION = "About Kova";
// Needs five ints and then a C string, in this order; printf formatting does not check the types.
// The width in %2d puts a blank before a one-digit number.
inline constexpr const char* ABOUT_VERSION_FORMAT = "Version %d.%d.%d / %d.%2d %s";
inline constexpr const char* ABOUT_LINE = "An APL language environment";
inline constexpr const char* ABOUT_NOTICES =
    "This program uses the Qt toolkit (GNU LGPL version 3) and the PCRE2 library of Philip Hazel "
    "(BSD licence).";

inline constexpr const char* PREFS_CAPTION = "Kova Preferences";
inline constexpr const char* PREFS_FACTORY_DEFAULTS = "Factory defaults";
// Each call of arg fills the lowest marker left, so the lower limit goes first: arg(5).arg(10)
// reads "between 5 and 10".
inline constexpr const char* PREFS_NUMBER_BETWEEN = "Please enter a number between %1 and %2";
inline constexpr const char* PREFS_NUMBER_AT_LEAST = "Please enter a number >= %1";
inline constexpr const char* PREFS_NUMBER_AT_MOST = "Please enter a number <= %1";
inline constexpr const char* PREFS_NUMBER = "Please enter a number";
inline constexpr const char* PREFS_BAD_MARGIN = "Please enter a valid margin, e.g. 1.25, 10 etc.";
inline constexpr const char* PREFS_BAD_WS_SIZE_32 =
    "Please enter a valid workspace size (max 2GB for 32-bit APL), e.g. 800KB, 3.5MB etc.";
inline constexpr const char* PREFS_BAD_WS_SIZE = "Please enter a valid workspace size, e.g. 800KB, 3.5MB, 5GB etc.";
inline constexpr const char* PREFS_WS_SIZE_MINIMUM = "The minimum workspace size is %1 KB";
inline constexpr const char* PREFS_BAD_PORT = "Invalid TCP/IP port - should be an integer less than 65535";
// The same hint follows in the other spelling of colour; a change to one belongs in both.
inline constexpr const char* PREFS_COLOUR_HINT = "Click on colour button above or text below to edit";
inline constexpr const char* PREFS_COLOR_HINT = "Click on color button above or text below to edit";
inline constexpr const char* PREFS_WINDOW_DEFAULTS_GROUP = "Default position and size";
inline constexpr const char* PREFS_SAMPLE_WINDOW_HINT =
    "Move and resize the sample window in the normal way\nto define the default position and size.\n\nClose the "
    "window when done.";
// Written in Qt's file filter form, a name and then the patterns in parentheses. Both cases are
// listed because file names on Linux are case-sensitive.
inline constexpr const char* PREFS_KEYMAP_FILTER = "Kova keyboard maps (*.wkm *.WKM)";
inline constexpr const char* PREFS_KEYMAP_TITLE = "Select APL keyboard map";
inline constexpr const char* PREFS_LIBRARY_TITLE = "Select APL user library %1";
inline constexpr const char* PREFS_PROMPT_CHOICE = "Prompt each time a new session is created";
inline constexpr const char* PREFS_REMOTE_CHOICE = "Remote Kova or Kova64 Server running on another machine";

}  // namespace kovawin
