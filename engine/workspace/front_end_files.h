// The files of the front end's machine and the library folders, as the
// file layers (native, component and workspace files, the text forms) use
// them.  The requests that carry them are the server's (engine requests
// 2025-2051, server/engine_requests.h), as are the mount table and the
// task's side (server/remote_files.h): the server installs them here when
// the program starts.  Without a server task a request answers at once with
// the value its code gives for "no task".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Statuses of the file requests.
inline constexpr int FILE_STATUS_OK = 0;
inline constexpr int FILE_STATUS_NO_FILE = 1;
inline constexpr int FILE_STATUS_FAILED = 3;
inline constexpr int FILE_STATUS_END = 5;
inline constexpr int NFILE_FAILED = -1;
inline constexpr size_t NFILE_INFO_BYTES = 100;   // 2050: the caller's buffer

// The host error number that tells the file layer to fetch the front end's
// text of its last error (2038).
inline constexpr int32_t HOST_ERROR_FRONT_END = -2;

struct FrontEndFileRoutines {
    // The folder of a library number and the side a file name denotes (see
    // server/remote_files.h).
    std::vector<uint8_t> (*library_folder)(int64_t library);
    bool (*is_client_side_file_name)(std::vector<uint8_t>& name);

    // Workspace-family files (2025-2034; see server/engine_requests.h).
    int (*request_wsfile_open)(const char* name, const char* mode, int32_t& handle);
    int (*send_close_file)(int32_t handle);
    int (*request_wsfile_open_ws)(const char* name, uint64_t length, uint8_t* buffer);
    int64_t (*request_wsfile_info)(const char* name);
    int (*request_delete_file)(const char* name);
    int (*request_save_file)(const char* name, const uint8_t* data, uint64_t length);
    // The front end's text of its last file error; its length.
    size_t (*request_file_error_text)(char* buffer, size_t size);
    int (*request_list_files)(const char* folder, int component_files_only, uint8_t* destination, uint64_t room);

    // Native files (2040-2051).
    int (*request_nfile_create)(const char* name, int mode);
    int (*request_nfile_open)(const char* name, int mode, int share);
    int (*request_nfile_close)(int32_t handle);
    int (*request_nfile_erase)(const char* name);
    int (*request_nfile_seek)(int32_t handle, int32_t high, int32_t low, int origin, int32_t& new_high,
                              int32_t& new_low);
    int (*request_nfile_read)(int32_t handle, int32_t count, uint8_t* buffer, size_t size, int32_t& read);
    int (*request_nfile_write)(int32_t handle, int32_t count, const uint8_t* data);
    int (*send_rename_file)(const char* old_name, const char* new_name);
    int (*request_nfile_resize)(int32_t handle, int64_t old_size, int64_t new_size);
    int (*request_nfile_set_type)(const char* name, const uint8_t* type, size_t type_length, const uint8_t* creator,
                                  size_t creator_length);
    int (*request_nfile_info)(const char* name, uint8_t* info, size_t size, int32_t& value1, int32_t& value2);
    int (*request_nfile_lock)(int32_t handle, int type, int64_t length, int64_t offset, int timeout_ms, char* text,
                              size_t size);
};
extern FrontEndFileRoutines front_end_files;
void install_front_end_file_routines(const FrontEndFileRoutines& routines);
