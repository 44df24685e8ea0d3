// Folder entries through opendir and readdir.
#include "platform/folder_search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace {

bool is_folder(const FolderSearch& search, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    // Other types are settled without a system call. DT_UNKNOWN means the file system gave no
    // type, and a link must be followed to its target.
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
    struct stat info {};
    // Flag 0 follows links: a link to a folder is left out, while a dangling link fails here and
    // is still listed.
    return ::fstatat(search.folder_fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool begin_folder_search(FolderSearch& search, const std::string& folder) {
    search = FolderSearch{};
    search.folder = ::opendir(folder.c_str());
    if (!search.folder) return false;
    // The descriptor belongs to the DIR stream; closedir releases it, so it must not be closed
    // separately.
    search.folder_fd = ::dirfd(search.folder);
    return true;
}

bool next_folder_entry(FolderSearch& search, std::string& name) {
    if (!search.folder) return false;
    while (const dirent* entry = ::readdir(search.folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (is_folder(search, entry)) continue;
        name = entry->d_name;
        return true;
    }
    return false;
}

void end_folder_search(FolderSearch& search) {
    if (search.folder) ::closedir(search.folder);
    search = FolderSearch{};
}
