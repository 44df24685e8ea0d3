// Paths, names, whole files, and the workspace-file and folder services.
#include "frontend/app/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTime>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/char_tables.h"
#include "common/product_version.h"
#include "platform/config_store.h"
#include "platform/folder_search.h"
#include "platform/host_system.h"
#include "platform/user_files.h"

namespace {

// Serves the front end with paths, clock values, whole-file access and the file work behind the
// engine's requests. Most functions stand alone and report failure by an empty optional, a zero or
// a small result code, often with errno left for the caller. The workspace listing is the
// exception: it keeps a snapshot of names and a cursor in one locked object, so a begin call must
// come first, then repeated next calls, then the end call. The folder matrix is built in one call,
// straight into the caller's buffer.
constexpr char SEPARATOR = '/';
constexpr std::string_view WORKSPACE_EXTENSION = ".aws";
constexpr std::string_view COMPONENT_FILE_EXTENSION = ".aqf";
constexpr size_t EXTENSION_LENGTH = 4;
// The four characters of an extension and at least one before it, so a file named just ".aws" is
// not listed.
constexpr size_t SHORTEST_LISTED_NAME = 5;
constexpr int FULL = 4;
constexpr int FILE_FAILURE = 68;
constexpr uint32_t CHARACTER_MATRIX_TYPE = 0x8000b;  // characters, rank 2
constexpr size_t MATRIX_HEADER_BYTES = 20;
constexpr size_t WORK_AREA_RESERVE = 1024;

// The one workspace listing of the program: the workspace names of the
// folder, taken when the listing begins, and the next one to give.
struct WorkspaceListing {
    // Held for one call at a time, not from begin to end, so a second begin restarts the listing
    // for whoever is still reading it.
    std::mutex lock;
    std::vector<std::string> names;
    size_t next = 0;
};
WorkspaceListing listing;

bool ends_with(std::string_view name, std::string_view tail) { return name.size() >= tail.size() && name.ends_with(tail); }

// Copying the bytes lets a word go to an address of any alignment, in the machine's own byte
// order.
void put_word(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

std::string MakeInstallPath(std::string_view a, std::string_view b) { return program_path(a, b); }

std::string MakePrefsPath(std::string_view name) { return prefs_path(name); }

std::string GetProgramFileName() {
    std::string path = own_program_path();
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
    // name.
    return path.substr(path.find_last_of(SEPARATOR) + 1);
}

std::string GetProgramFolder() {
    std::string path = own_program_path();
    size_t slash = path.find_last_of(SEPARATOR);
    return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

std::optional<std::string> GetMyDocumentsFolder(std::string_view sub_path) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) return std::nullopt;
    std::string path = folder.toStdString();
    path += SEPARATOR;
    path += sub_path;
    return path;
}

std::string MakeTempFileName() { return next_temporary_file_name(); }

LocalTimeStamp GetLocalTimeStamp() {
    LocalClockReading now = read_local_clock();
    LocalTimeStamp stamp;
    // 01:02:03.004 gives 3723004, and 15 March 2024 gives 31524 in the date word.
    stamp.time = uint32_t(((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.millisecond);
    stamp.date = uint32_t(now.month * 10000 + now.day * 100 + (now.year - 2000));
    return stamp;
}

std::string FormatLocalDate() { return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString(); }

std::string FormatLocalTime() { return QLocale().toString(QTime::currentTime(), QLocale::ShortFormat).toStdString(); }

bool IsFileReadable(const std::string& name) {
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

std::optional<std::string> ReadWholeFile(const std::string& name) {
    if (name.empty()) return std::nullopt;
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return std::nullopt;
    std::optional<std::string> data;
    if (::fseeko(file, 0, SEEK_END) == 0) {
        off_t size = ::ftello(file);
        if (size >= 0 && ::fseeko(file, 0, SEEK_SET) == 0) {
            std::string bytes(size_t(size), '\0');
            // A short read leaves the result empty rather than partial. A file of no bytes still
            // succeeds, with an empty string.
            if (std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size()) data = std::move(bytes);
        }
    }
    std::fclose(file);
    return data;
}

size_t WriteWholeFile(const std::string& name, const void* data, size_t length) {
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return 0;
    size_t written = std::fwrite(data, 1, length, file);
    // Buffered bytes may fail to reach the file only at the close, so a full count is withdrawn
    // then; a short count is returned as it is. Compare the result with the length to detect
    // failure.
    if (std::fclose(file) != 0 && written == length) written = 0;
    return written;
}

bool IsReplaceableFile(const std::string& name) {
    std::string target;
    return resolve_replaced_file(name, target);
}

bool OpenFileToRead(QFile& file) {
    int fd = open_regular_file(QFile::encodeName(file.fileName()).toStdString(), O_RDONLY, 0);
    if (fd < 0) return false;
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close. errno is set after that close, which could change it.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    errno = EIO;
    return false;
}

bool IsReadableFileName(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
}

const ProgramVersion& GetProgramVersion() {
    static const ProgramVersion version{
        {PRODUCT_VERSION_MAJOR, PRODUCT_VERSION_MINOR, PRODUCT_VERSION_RELEASE, 80386, 1, 0, 1, 0, 0, 0}};
    return version;
}

void ClearErrno() { errno = 0; }

std::string ResolveClientFileName(const std::string& name, const std::string& base_path, bool& same_file) {
    same_file = false;
    if (!name.starts_with('~')) return name;
    std::string_view rest = std::string_view(name).substr(1);
    size_t slash = base_path.find_last_of(SEPARATOR);
    size_t file_start = slash == std::string::npos ? 0 : slash + 1;
    std::string_view base_file = std::string_view(base_path).substr(file_start);
    // With base "/home/u/work.aws", "~work.aws" is compared as "work" and means the base file
    // itself, while "~other.aws" becomes "/home/u/other.aws". The test is on a prefix, so "~wo"
    // also means the base file.
    std::string_view compared = rest.substr(0, rest.find(WORKSPACE_EXTENSION));
    // Every name starts with an empty text, so without this check "~" alone would mean the base
    // file; it gives the base folder instead.
    if (!compared.empty() && base_file.starts_with(compared)) {
        same_file = true;
        return base_path;
    }
    return base_path.substr(0, file_start) + std::string(rest);
}

int DeleteWorkspaceFile(const std::string& resolved_name) {
    ClearErrno();
    if (::unlink(resolved_name.c_str()) == 0) return 0;
    return errno == ENOENT || errno == 0 ? 1 : 3;
}

int FileSeek64(FILE* file, int32_t high, uint32_t low, int origin) {
    if (std::fflush(file) != 0) return -1;
    // The high word goes through uint32_t so that its sign does not spread before the shift. High
    // 1 and low 0 give 4294967296; high -1 and low 0xFFFFFFF0 give -16, a step back from the
    // current position or the end.
    off_t offset = off_t((uint64_t(uint32_t(high)) << 32) | low);
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return ::fseeko(file, offset, whence) == 0 ? 0 : -1;
}

int FileTell64(FILE* file, int32_t& high, uint32_t& low) {
    if (std::fflush(file) != 0) return -1;
    off_t position = ::ftello(file);
    if (position < 0) return -1;
    // Position 4294967301 splits into high 1 and low 5. On failure neither output is touched.
    high = int32_t(uint64_t(position) >> 32);
    low = uint32_t(uint64_t(position));
    return 0;
}

int BeginWorkspaceList(const std::string& folder) {
    std::lock_guard guard(listing.lock);
    // The old names go before the folder is opened, so after a failure the next call finds an
    // empty list, not the previous folder's.
    listing.names.clear();
    listing.next = 0;
    FolderSearch search;
    if (!begin_folder_search(search, folder.empty() ? "." : folder)) return 3;
    std::string name;
    while (next_folder_entry(search, name))
        if (ends_with(name, WORKSPACE_EXTENSION)) listing.names.push_back(name);
    end_folder_search(search);
    return listing.names.empty() ? 1 : 0;
}

std::string NextWorkspaceListEntry(char first_letter) {
    std::lock_guard guard(listing.lock);
    while (listing.next < listing.names.size()) {
        // The cursor also moves past names that are skipped, so a different first letter later in
        // the same listing does not bring them back.
        std::string name = listing.names[listing.next++];
        if (name.size() < SHORTEST_LISTED_NAME || (first_letter != 0 && name[0] != first_letter)) continue;
        name.resize(name.size() - EXTENSION_LENGTH);
        return name;
    }
    return {};
}

void EndWorkspaceList() {
    std::lock_guard guard(listing.lock);
    listing.names.clear();
    listing.next = 0;
}

int ListFolderAsMatrix(const std::string& folder, bool component_files, uint8_t* record, size_t size) {
    DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!directory) return FILE_FAILURE;
    // The upper half of the result area is the work area for the names.
    size_t work_room = size / 2;
    std::vector<std::string> names;
    size_t used = 0, longest = 0;
    int result = 0;
    while (dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (component_files) {
            if (!ends_with(name, COMPONENT_FILE_EXTENSION) || name.size() < SHORTEST_LISTED_NAME) continue;
            name.resize(name.size() - EXTENSION_LENGTH);
        }
        // Checked before a name is added: 1024 bytes must still be free in the half. With a size
        // of 4096 the half is 2048, and the listing gives up once more than 1024 bytes are used.
        if (used + WORK_AREA_RESERVE > work_room) {
            result = FULL;
            break;
        }
        used += name.size() + 1;
        longest = std::max(longest, name.size());
        names.push_back(std::move(name));
    }
    ::closedir(directory);
    if (result != 0) return result;
    size_t cells = names.size() * longest;
    // Every row is as wide as the longest name, so one long name can make the matrix too large
    // although the names themselves fitted.
    if (cells > size / 2 || MATRIX_HEADER_BYTES + cells > size) return FULL;

    put_word(record, 0);
    // The record's length is rounded up to a multiple of 4: three names of at most 5 characters
    // make 15 cells, and 20 + 15 = 35 becomes 36. With no names it is the bare header, with 0 rows
    // and 0 columns.
    put_word(record + 4, uint32_t((MATRIX_HEADER_BYTES + cells + 3) & ~size_t(3)));
    put_word(record + 8, CHARACTER_MATRIX_TYPE);
    put_word(record + 12, uint32_t(names.size()));
    put_word(record + 16, uint32_t(longest));
    uint8_t* cell = record + MATRIX_HEADER_BYTES;
    for (const std::string& name : names) {
        // Rows follow one another, short names filled up with translated blanks. Translation goes
        // byte by byte, so a character of several bytes in a name takes several cells.
        for (size_t i = 0; i < longest; ++i)
            *cell++ = i < name.size() ? AnsiToApl(uint8_t(name[i])) : AnsiToApl(' ');
    }
    return 0;
}
