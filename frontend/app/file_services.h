// Paths, names and file services of the front end: the installation,
// preference, program and documents folders, temporary names and time
// texts, whole-file reading and writing, and the services behind the
// engine's requests about workspace files and folders on this machine.
//
// Folders come from our configuration (platform/config_store.h): the
// installation folder and the preference folder; the documents folder is
// the XDG one.  Paths use "/".  Only one workspace listing runs at a time in
// the whole program; it does not change the process's current folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

class QFile;

// The installation folder, a and b joined by "/".
std::string MakeInstallPath(std::string_view a, std::string_view b = {});
// The preference folder, "/" and the name.
std::string MakePrefsPath(std::string_view name = {});
// The program file's name without its folder, and its folder ending in "/".
std::string GetProgramFileName();
std::string GetProgramFolder();
// The user's documents folder, "/" and the sub-path (none: the folder and
// "/"); nothing when it cannot be found.
std::optional<std::string> GetMyDocumentsFolder(std::string_view sub_path = {});
// A new temporary file name, different at every call.
std::string MakeTempFileName();

// Word 0: milliseconds since midnight; word 1: month × 10000 + day × 100 +
// year - 2000.
struct LocalTimeStamp {
    uint32_t time = 0;
    uint32_t date = 0;
};
LocalTimeStamp GetLocalTimeStamp();
// Now, in the user's short date and time formats.
std::string FormatLocalDate();
std::string FormatLocalTime();

bool IsFileReadable(const std::string& name);
// The whole file; nothing on any failure.
std::optional<std::string> ReadWholeFile(const std::string& name);
// The number of bytes written (0 when the file cannot be created).
size_t WriteWholeFile(const std::string& name, const void* data, size_t length);
// Whether a file that the GUI system writes for the engine (a chart, a
// document, a printed PDF, an image) may be written at `name`: true when
// nothing is there or a regular file is, through any links.  False with
// errno set for a folder (EISDIR), a FIFO, a device or a socket (EINVAL):
// opening a FIFO to write waits for a reader, and the GUI thread would
// wait with it; a rename over one would replace the node itself.
bool IsReplaceableFile(const std::string& name);
// Opens `file` (by its name) to read what the GUI system reads for the
// engine (a document, a picture, an icon, a cursor), but only a regular
// file, through any links: the open never waits, as it would on a FIFO
// with no writer, and a folder, a FIFO, a device or a socket is refused.
// False with errno set (EISDIR, EINVAL, or the open's own error).  Once
// open the file answers no name, as Qt keeps none for a descriptor: an
// image reader is given the format of the name's suffix.
bool OpenFileToRead(QFile& file);
// Whether a library that opens `name` itself (the image library) may read
// it: false with errno set when a folder, a FIFO, a device or a socket is
// there, true otherwise (a missing file fails as the library reports it).
bool IsReadableFileName(const std::string& name);

// Product major, minor and release, then the fixed words of the record.
struct ProgramVersion {
    int32_t words[10];
};
const ProgramVersion& GetProgramVersion();
void ClearErrno();

// A name the engine gives for a workspace file: one beginning with "~" is
// resolved against `base_path` (see the unit); `same_file` says whether the
// base path itself was meant.  Any other name stands as it is.
std::string ResolveClientFileName(const std::string& name, const std::string& base_path, bool& same_file);
// 0 deleted, 1 no such file, 3 other failure (errno says which).
int DeleteWorkspaceFile(const std::string& resolved_name);

// Seek and tell with 64-bit offsets as high and low words (origin 1 from the
// current position, 2 from the end, any other from the start); 0 or -1.
int FileSeek64(FILE* file, int32_t high, uint32_t low, int origin);
int FileTell64(FILE* file, int32_t& high, uint32_t& low);

// The workspace listing: 0 started, 1 no workspace there, 3 the folder cannot
// be read (errno kept).
int BeginWorkspaceList(const std::string& folder);
// The next workspace name without ".aws" (skipping names that do not begin
// with `first_letter` when it is not 0); empty at the end.
std::string NextWorkspaceListEntry(char first_letter);
void EndWorkspaceList();

// The folder's entries as a character matrix record written into `record`
// of `size` bytes, sorted, as the engine lists a folder of its own machine:
// component files (".aqf", without the extension) when `component_files`,
// else every entry but "." and "..".  0, 4 (no room) or 68 (the folder
// cannot be read, the C error number left for the caller).
int ListFolderAsMatrix(const std::string& folder, bool component_files, uint8_t* record, size_t size);
