// The launch of a packaged application.
#include "player/launcher.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>

#include "common/packaged_workspace.h"
#include "platform/config_store.h"

namespace {

// Turns a program file's path into a running workspace in stages; a stage that fails ends the
// launch with result 1 before the next begins. The path comes from own_program_file or straight
// from the caller of launch_packaged_file. Error boxes and the question about a missing library
// both pass through run_box, which consults the one piece of shared state, message_box_hook, so a
// test has to set the hook before it starts a launch.
constexpr const char* INSTALL_FOLDER_VALUE = "PATH";
constexpr const char* LIBRARY_FOLDER = "bin";

// Captions and messages.
constexpr const char* ERROR_CAPTION = "Kova Player Error";
constexpr const char* NO_PROGRAM_NAME = "Cannot run application: Failed to get program name";
constexpr const char* CANNOT_READ = "Cannot run application: Cannot read program data";
constexpr const char* NOT_PACKAGED = "Cannot run application: Kova Workspace not packaged!";
constexpr const char* MISSING_CAPTION = "Missing application component";
constexpr const char* MISSING_NEED = "You need a library (%1) from Tarnwick Ltd to run this application.";
constexpr const char* MISSING_WHERE = "You can download it from ";
constexpr const char* MISSING_ASK = "Do you want to go to the website and download it now?";

MessageBoxHook message_box_hook = nullptr;

QMessageBox::StandardButton run_box(QMessageBox& box) {
    if (message_box_hook) return message_box_hook(box);
    return QMessageBox::StandardButton(box.exec());
}

void show_error(const char* text) {
    QMessageBox box(QMessageBox::Critical, ERROR_CAPTION, text, QMessageBox::Ok);
    run_box(box);
}

// Asks whether to fetch a missing library from the download page, and
// opens the page when the user agrees.
void ask_for_missing_library(const char* library) {
    QString text = QString(MISSING_NEED).arg(library) + "\n" + MISSING_WHERE + RUNTIME_DOWNLOAD_PAGE + "\n\n" +
                   MISSING_ASK;
    QMessageBox box(QMessageBox::Critical, MISSING_CAPTION, text, QMessageBox::Ok | QMessageBox::Cancel);
    // Any answer but Ok opens nothing; in both cases the launch that asked still ends with 1.
    if (run_box(box) == QMessageBox::Ok) QDesktopServices::openUrl(QUrl(RUNTIME_DOWNLOAD_PAGE));
}

// A runtime library by its plain name, else from the installation's bin
// folder; null when neither loads.
void* load_runtime_library(const char* name) {
    // RTLD_NOW makes a library with unresolved functions fail here, as a null result, instead of
    // in the middle of the run; RTLD_GLOBAL offers its symbols to libraries loaded later.
    if (void* library = ::dlopen(name, RTLD_NOW | RTLD_GLOBAL)) return library;
    std::optional<std::string> folder = install_subfolder_path(LIBRARY_FOLDER, "");
    if (!folder) return nullptr;
    // The folder already ends in a slash because the file name passed above is empty, so the
    // library's name is appended directly.
    return ::dlopen((*folder + name).c_str(), RTLD_NOW | RTLD_GLOBAL);
}

std::string own_program_file() {
    char name[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", name, sizeof name);
    // readlink neither ends the text with a zero nor reports a cut, so a result that fills the
    // buffer may be incomplete and counts as a failure. The empty name then leads
    // launch_packaged_file to its NO_PROGRAM_NAME box.
    if (n <= 0 || size_t(n) >= sizeof name) return {};
    return std::string(name, size_t(n));
}

}  // namespace

std::optional<std::string> install_subfolder_path(std::string_view sub_folder, std::string_view file) {
    // An absent setting yields nothing, which load_runtime_library takes as having no second place
    // to look.
    if (!config_value(INSTALL_FOLDER_VALUE)) return std::nullopt;
    return program_path(sub_folder, file);
}

void set_message_box_hook(MessageBoxHook hook) { message_box_hook = hook; }

int launch_packaged_file(const std::string& program_file) {
    if (program_file.empty()) {
        show_error(NO_PROGRAM_NAME);
        return 1;
    }
    switch (check_packaged_file(program_file)) {
    case PackageCheck::UNREADABLE: show_error(CANNOT_READ); return 1;
    case PackageCheck::NOT_PACKAGED: show_error(NOT_PACKAGED); return 1;
    case PackageCheck::PACKAGED: break;
    }
    void* support = load_runtime_library(SUPPORT_LIBRARY);
    if (!support) {
        ask_for_missing_library(SUPPORT_LIBRARY);
        return 1;
    }
    void* runtime = load_runtime_library(RUNTIME_LIBRARY);
    if (!runtime) {
        ask_for_missing_library(RUNTIME_LIBRARY);
        ::dlclose(support);
        return 1;
    }
    auto start = reinterpret_cast<StartPlayerEntry>(::dlsym(support, START_ENTRY));
    // A support library without the entry point brings up no box; only the result 1 tells of it.
    if (start) start();
    ::dlclose(support);
    ::dlclose(runtime);
    return start ? 0 : 1;
}

int run_packaged_application() { return launch_packaged_file(own_program_file()); }
