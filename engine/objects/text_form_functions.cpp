// ⎕EXPORT and ⎕IMPORT over the shared text forms, with files on the
// engine's machine.
#include "engine/objects/text_form_functions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/char_tables.h"
#include "common/textforms/xml_form.h"
#include "engine/core/executor.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/element_cursor.h"
#include "engine/runtime/errors.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/stack.h"
#include "engine/sysfns/argument_routines.h"
#include "engine/sysfns/boxed_display.h"
#include "engine/sysfns/form_results.h"
#include "engine/sysfns/sysfn_results.h"
#include "engine/workspace/file_ties.h"
#include "engine/workspace/front_end_files.h"
#include "engine/workspace/workspace_files.h"

namespace {

using textforms::ArrayImage;
using textforms::FormStatus;

// Carries arrays between the workspace and their text forms, with the file on the engine's machine
// or on the front end's. An export settles the form, builds the whole text in host memory and only
// then opens the file; an import reads the whole file into host memory, parses it into an array
// image and pushes that. The XML conversions use the same images and display formatters without a
// file. Failures are raised in the workspace with a form status, except in array_text_form, which
// hands code and message back to its caller.
constexpr uint64_t IMPORT_MINIMUM_FREE = 1000;
// Pieces in which a file is written.
constexpr uint64_t LOCAL_WRITE_PIECE = 0x7FFFF000;
// Files larger than this are not read whole.
constexpr uint64_t IMPORT_FILE_LIMIT = uint64_t(1) << 40;

constexpr const char* UNKNOWN_TYPE = "Unknown file type";
constexpr const char* NO_PATH_NAME = "Can't form pathname";
constexpr const char* CREATE_FAILED = "Problem creating file";
constexpr const char* SHORT_WRITE = "Wrong number of bytes returned in write loop";
constexpr const char* NOT_IN_WORKSPACE = "Could not create text form of array - valid only for local APL task";
constexpr const char* NO_ROOM_TO_FORMAT = "Not enough free workspace to format array";
constexpr const char* NOT_SHOWN_AS_TEXT = "Array holds items that cannot be shown as text";
// Files on the front end's machine travel in pieces of this size; a new
// one is made with these permissions.
constexpr uint64_t FRONT_END_PIECE = 1044480;
constexpr int FRONT_END_PERMISSIONS = 0666;
constexpr int FRONT_END_READ = 0;
constexpr int FROM_START = 0;
constexpr int FROM_END = 2;
constexpr const char* OPEN_FAILED = "File not found or problem opening file";
constexpr const char* SIZE_FAILED = "Problem finding size of file";
constexpr const char* SHORT_READ = "Wrong number of bytes returned in read loop";
constexpr const char* NOT_A_FILE = "Not a file";
constexpr const char* FILE_TOO_LARGE = "File too large";
constexpr const char* NO_MEMORY = "Could not allocate memory for array";

[[noreturn]] void fail(uint32_t code, const std::string& message, Workspace* ws) {
    raise_form_status(FormStatus::fail(code, message), ws);
}

// An empty text is refused, so an empty type in a FileArgument can only mean that none was given.
// A character scalar passes as a text of one character.
std::string text_of(const ArrayImage& a, Workspace* ws) {
    if (a.rank() > 1) rank_error(ws);
    if (!a.is_char() || a.count() == 0) domain_error(ws);
    return a.text();
}

// The file name and type of a right argument: a name, or a name and type.
struct FileArgument {
    std::string name;
    std::string type;
};

FileArgument file_argument(Workspace* ws) {
    ArrayImage r = image_of_block(cursor_array(ws, RIGHT_CURSOR_POS), ws);
    FileArgument f;
    if (r.is_char() && r.rank() <= 1) {
        f.name = text_of(r, ws);
        return f;
    }
    // The order of the checks decides the error: a numeric matrix is a rank error, a numeric
    // vector a domain error, and a nested vector of three items a length error.
    if (r.rank() != 1) rank_error(ws);
    if (!r.is_nested()) domain_error(ws);
    if (r.count() != 2) length_error(ws);
    f.name = text_of(r.item(0), ws);
    f.type = text_of(r.item(1), ws);
    return f;
}

int classify(const FileArgument& f, Workspace* ws) {
    int form = textforms::classify_text_form_extension(f.name, f.type);
    if (form == textforms::FORM_UNKNOWN) fail(textforms::FORM_DOMAIN, UNKNOWN_TYPE, ws);
    return form;
}

// A file name's path, without its side marker, and its side; a name for
// the front end's machine travels as host text.
FilePlace place_of(const std::string& name, Workspace* ws) {
    std::string path;
    if (!make_full_path_name(reinterpret_cast<const uint8_t*>(name.data()), name.size(), path))
        fail(textforms::FORM_FILE_IO, NO_PATH_NAME, ws);
    // The full path is UTF-8, while the test for the side takes APL characters; the path is
    // therefore converted once for the test and then encoded again for the side that will open it.
    std::vector<uint8_t> full = utf8_to_apl(path);
    FilePlace place;
    place.on_front_end = front_end_files.is_client_side_file_name(full);
    place.path = place.on_front_end ? apl_to_host(full.data(), full.size()) : apl_to_utf8(full.data(), full.size());
    return place;
}

// The front end's file: created (emptied when it exists), written in
// pieces and closed.
void write_front_end_file(const std::string& path, const std::vector<uint8_t>& bytes, Workspace* ws) {
    int32_t handle = front_end_files.request_nfile_create(path.c_str(), FRONT_END_PERMISSIONS);
    if (handle == NFILE_FAILED) fail(textforms::FORM_FILE_IO, CREATE_FAILED, ws);
    bool ok = true;
    for (uint64_t done = 0; ok && done < bytes.size();) {
        // The last piece carries what is left: 2,500,000 bytes travel as 1,044,480, 1,044,480 and
        // 411,040. An empty text sends no piece and leaves an empty file.
        int32_t piece = int32_t(std::min(bytes.size() - done, FRONT_END_PIECE));
        ok = front_end_files.request_nfile_write(handle, piece, bytes.data() + done) == piece;
        done += uint64_t(piece);
    }
    // The close is requested after a failed write too, so the handle is given back before the
    // error is raised; a failed close counts as a failed write.
    if (front_end_files.request_nfile_close(handle) != 0) ok = false;
    if (!ok) fail(textforms::FORM_FILE_IO, SHORT_WRITE, ws);
}

// The front end's file read whole: its size from a seek to its end, then
// its bytes in pieces from the start.
std::vector<uint8_t> read_front_end_file(const std::string& path, Workspace* ws) {
    int32_t handle = front_end_files.request_nfile_open(path.c_str(), FRONT_END_READ, 0);
    if (handle == NFILE_FAILED) fail(textforms::FORM_FILE_IO, OPEN_FAILED, ws);
    // The first failure is kept here instead of being raised at once. Each later step runs only
    // while this is empty, so every path from here reaches the close request before the error
    // leaves the function.
    std::string problem;
    std::vector<uint8_t> bytes;
    int32_t high = 0, low = 0;
    if (front_end_files.request_nfile_seek(handle, 0, 0, FROM_END, high, low) != 0) problem = SIZE_FAILED;
    // Both halves arrive as signed numbers. The low one must pass through uint32_t, or a negative
    // value would spread its sign over the high half: high 0 and low -1 mean 4,294,967,295 bytes,
    // and high 1 with low 5 means 4,294,967,301.
    uint64_t size = uint64_t(uint32_t(high)) << 32 | uint32_t(low);
    if (problem.empty() && size > IMPORT_FILE_LIMIT) problem = FILE_TOO_LARGE;
    if (problem.empty()) {
        try {
            bytes.resize(size);
        } catch (const std::bad_alloc&) {
            problem = NO_MEMORY;
        }
    }
    // Finding the size left the file position at the end, so without this seek the first read
    // would find no bytes.
    if (problem.empty() && front_end_files.request_nfile_seek(handle, 0, 0, FROM_START, high, low) != 0) problem = SIZE_FAILED;
    for (uint64_t done = 0; problem.empty() && done < size;) {
        int32_t piece = int32_t(std::min(size - done, FRONT_END_PIECE)), read = 0;
        // A piece must arrive complete. A file that shrinks after its size was taken therefore
        // fails here, whereas read_file accepts the shorter content.
        if (front_end_files.request_nfile_read(handle, piece, bytes.data() + done, size_t(piece), read) != 0 || read != piece)
            problem = SHORT_READ;
        done += uint64_t(piece);
    }
    front_end_files.request_nfile_close(handle);
    if (!problem.empty()) fail(textforms::FORM_FILE_IO, problem, ws);
    return bytes;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes, Workspace* ws) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) fail(textforms::FORM_FILE_IO, CREATE_FAILED, ws);
    uint64_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        // Linux moves slightly less than 2 GiB in one write call at most, and the loop takes a
        // count other than the one asked for as a failure. An uncapped piece would thus fail for a
        // larger text.
        uint64_t piece = std::min<uint64_t>(bytes.size() - done, LOCAL_WRITE_PIECE);
        ssize_t n = ::write(fd, bytes.data() + done, piece);
        // A call interrupted before it wrote anything leaves done unchanged, so the same piece is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        ok = n == ssize_t(piece);
        if (ok) done += piece;
    }
    // Some file systems report a write error only at close, so its result decides as well. The
    // descriptor is closed before the error is raised.
    if (::close(fd) != 0) ok = false;
    if (!ok) fail(textforms::FORM_FILE_IO, SHORT_WRITE, ws);
}

std::vector<uint8_t> read_file(const std::string& path, Workspace* ws) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(textforms::FORM_FILE_IO, std::strerror(errno), ws);
    struct stat st;
    std::vector<uint8_t> bytes;
    std::string problem;
    // A directory can be opened for reading, so this test is what refuses it; pipes and devices
    // are refused too, as their st_size does not tell how much there is to read. Asking the open
    // descriptor ensures that the file tested is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) problem = NOT_A_FILE;
    else if (uint64_t(st.st_size) > IMPORT_FILE_LIMIT) problem = FILE_TOO_LARGE;
    if (problem.empty()) {
        try {
            // The size comes from the file and may exceed what the host can allocate; catching the
            // exception turns that into an ordinary form error after the descriptor is closed.
            bytes.resize(uint64_t(st.st_size));
        } catch (const std::bad_alloc&) {
            problem = NO_MEMORY;
        }
    }
    uint64_t done = 0;
    while (problem.empty() && done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = std::strerror(errno);
        // A count of 0 means the file ended earlier than fstat said, which is no error here.
        if (n <= 0) break;
        done += uint64_t(n);
    }
    ::close(fd);
    if (!problem.empty()) fail(textforms::FORM_FILE_IO, problem, ws);
    // Cuts off the zero bytes that resize put there and no read replaced. If 100 bytes were
    // expected and 60 came, 60 are returned; bytes added to the file after fstat are not read.
    bytes.resize(done);
    return bytes;
}

}  // namespace

textforms::DisplayFormatter workspace_display_formatter(Workspace* ws) {
    return [ws](const ArrayImage& item, textforms::DisplayMatrix& out) {
        // Formatting works on an offset from the start of the workspace, which has a meaning only
        // for a block inside it. An item in host memory is refused here, before the subtraction
        // below.
        if (item.block() < ws_ptr(ws, 0) || item.block() >= ws_ptr(ws, ws->stack_base))
            return FormStatus::fail(textforms::FORM_FILE_IO, NOT_IN_WORKSPACE);
        uint64_t b = uint64_t(item.block() - ws_ptr(ws, 0));
        CharPicture p = format_array_display(b, ws);
        out.rows = p.rows;
        out.width = p.width;
        out.chars = std::move(p.chars);
        return FormStatus{};
    };
}

std::vector<uint8_t> text_form_of_block(uint64_t b, int form, Workspace* ws) {
    std::vector<uint8_t> text;
    FormStatus s = textforms::text_form_from_array(image_of_block(b, ws), form, workspace_display_formatter(ws), text);
    if (!s.ok()) raise_form_status(s, ws);
    return text;
}

namespace {

// The session display of an item of an array held in host memory (the
// front end's copy): the item is copied into the workspace as a temporary,
// shown there and dropped again, so that the heap top comes back where it
// was and the holes below it stay; they are closed only when the room above
// the heap top is short of the copy.  It signals no error: the front end
// gets the failure as the form's status.
textforms::DisplayFormatter held_array_formatter(Workspace* ws) {
    return [ws](const ArrayImage& item, textforms::DisplayMatrix& out) {
        uint64_t bytes = textforms::load_at<uint64_t>(item.block() + textforms::IMAGE_SIZE_FIELD);
        // The room for the copy is its data without the header, rounded by block_size_for, plus a
        // size word, the stack item that will refer to it and both margins.
        uint64_t room = block_size_for(bytes - BLOCK_HEADER_BYTES) + sizeof(uint64_t) + sizeof(StackItem) +
                        HEAP_MARGIN + PUSH_MARGIN;
        // The item lies in host memory, so closing the holes cannot move it and its pointer stays
        // good for the copy below.
        compact_heap_unless_room(room, ws);
        // Checked again, since compacting may not have freed enough. The first comparison protects
        // the subtraction in the second, whose result is a usable room only while the heap top is
        // below the limit.
        if (ws->heap_top >= room_limit(ws) || room >= room_limit(ws) - ws->heap_top)
            return FormStatus::fail(textforms::FORM_WS_FULL, NO_ROOM_TO_FORMAT);
        push_array_image(item.block(), bytes, ws);
        CharPicture picture;
        int code = display_rows_for_window(top_item(ws).value, UINT64_MAX, UINT64_MAX, picture, ws);
        // Dropped before the code is looked at, so that a failed display leaves no temporary on
        // the stack either.
        drop_items(1, ws);
        if (code == ERR_WS_FULL) return FormStatus::fail(textforms::FORM_WS_FULL, NO_ROOM_TO_FORMAT);
        if (code != 0) return FormStatus::fail(uint32_t(code), NOT_SHOWN_AS_TEXT);
        out.rows = picture.rows;
        out.width = picture.width;
        out.chars = std::move(picture.chars);
        return FormStatus{};
    };
}

}  // namespace

int array_text_form(const uint8_t* block, int form, std::string& message, std::vector<uint8_t>& text, Workspace* ws) {
    FormStatus s = textforms::text_form_from_array(ArrayImage(block), form, held_array_formatter(ws), text);
    // A writer may have produced part of the text before it failed; the caller gets either the
    // whole text or none.
    if (!s.ok()) text.clear();
    message = s.message;
    return int(s.code);
}

int quad_export_dyadic(Workspace* ws) {
    // The text of the array's items is captured above the heap top.
    compact_heap_unless_room(array_display_room(cursor_array(ws, LEFT_CURSOR_POS), ws), ws);
    FileArgument f = file_argument(ws);
    int form = classify(f, ws);
    // The left argument is looked up again because compacting the heap may have moved it. The text
    // is complete before any file is opened, so an array that cannot be formatted leaves an
    // existing file as it was.
    std::vector<uint8_t> text = text_form_of_block(cursor_array(ws, LEFT_CURSOR_POS), form, ws);
    FilePlace place = place_of(f.name, ws);
    if (place.on_front_end) write_front_end_file(place.path, text, ws);
    else write_file(place.path, text, ws);
    // The result is an empty 0-by-0 character matrix, made only once the file has been written and
    // closed without error.
    new_result_array(TYPE_CHAR, {0, 0}, ws);
    return STATE_FUNCTION_RESULT;
}

int quad_import_monadic(Workspace* ws) {
    require_free_workspace(IMPORT_MINIMUM_FREE, ws);
    FileArgument f = file_argument(ws);
    // An unknown type is raised before the file is looked for, so a wrong extension on a missing
    // file reports the type.
    int form = classify(f, ws);
    FilePlace place = place_of(f.name, ws);
    std::vector<uint8_t> bytes = place.on_front_end ? read_front_end_file(place.path, ws) : read_file(place.path, ws);
    std::vector<uint8_t> image;
    FormStatus s = textforms::import_text_form(bytes.data(), bytes.size(), form, image);
    if (!s.ok()) raise_form_status(s, ws);
    // The parsed image stands on its own, so the file's bytes are released before the push makes
    // yet another copy of the array in the workspace.
    bytes = std::vector<uint8_t>();
    push_array_image(image, ws);
    return STATE_FUNCTION_RESULT;
}

namespace {

int xml_convert(const textforms::XmlOptions& options, Workspace* ws) {
    // Text is parsed on the host; an array's items are formatted into
    // captures above the heap top.
    uint64_t array = cursor_array(ws, RIGHT_CURSOR_POS);
    // Only a character vector is taken as XML text, an empty one included. A character scalar or
    // matrix goes the other way, as an array to be written, and so needs display room.
    bool text_argument = array_type(ws, array) == TYPE_CHAR && array_rank(ws, array) == 1;
    compact_heap_unless_room(text_argument ? 0 : array_display_room(array, ws), ws);
    // Fetched anew instead of reusing the offset above, which compacting may have made stale.
    ArrayImage right = image_of_block(cursor_array(ws, RIGHT_CURSOR_POS), ws);
    FormStatus s;
    if (right.is_char() && right.rank() == 1) {
        std::string text(right.count(), '\0');
        // Each APL character becomes one ANSI byte, so the parser sees a text of the same length
        // as the argument.
        for (uint64_t i = 0; i < right.count(); ++i) text[i] = char(AplToAnsi(right.data()[i]));
        std::vector<uint8_t> image;
        s = textforms::xml_parse_text(text, options, image);
        if (!s.ok()) raise_form_status(s, ws);
        push_array_image(image, ws);
    } else {
        std::vector<uint8_t> text;
        s = textforms::xml_array_to_text(right, options, workspace_display_formatter(ws), text);
        if (!s.ok()) raise_form_status(s, ws);
        push_character_vector(text.data(), text.size(), ws);
    }
    return STATE_FUNCTION_RESULT;
}

}  // namespace

int quad_xml_monadic(Workspace* ws) { return xml_convert(textforms::XmlOptions{}, ws); }

int quad_xml_dyadic(Workspace* ws) {
    textforms::XmlOptions options;
    // The options are read from the left argument before xml_convert may compact the heap, and an
    // error in them is raised before the right argument is looked at.
    FormStatus s = textforms::xml_options_from_array(image_of_block(cursor_array(ws, LEFT_CURSOR_POS), ws), options);
    if (!s.ok()) raise_form_status(s, ws);
    return xml_convert(options, ws);
}
