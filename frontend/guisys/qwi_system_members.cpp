// The System object's members (QwiSystem::Members): those of every object
// but the ones that open, close, make or destroy it, and those that read
// or change the whole program: the clipboard as text, Unicode, an array
// and a picture, the screen's size and work area, the program's version,
// command line, folder and host, the installed fonts and printers, the
// screen's pointer and the custom pointers, the keyboard mode, tooltips,
// the reset of the task's GUI state, and the signal.

#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPrinterInfo>
#include <QScreen>
#include <QSysInfo>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "common/message_format.h"
#include "frontend/app/file_services.h"
#include "frontend/app/keyboard_tables.h"
#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/core/task_remote.h"
#include "frontend/graphics/emf_canvas.h"
#include "frontend/graphics/emf_player.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi.h"
#include "frontend/guisys/qwi_apl_task.h"
#include "frontend/guisys/qwi_automation.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/guisys/qwi_visbase.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshellwin.h"
#include "frontend/session/clipboard_exchange.h"

namespace kovawin {

namespace {

using namespace kovawin::result_codes;
// Answered when something outside the value fails: an image that cannot be made, a file that
// cannot be opened or decoded, a cursor handle that is not known, or a file request that the
// System object does not serve.
constexpr int FAILURE = 68;

using namespace kovawin::gui_ids;

// Clipboard texts leave this much of the result area free.
constexpr uint32_t TEXT_OVERHEAD = 32;
// Added to TEXT_OVERHEAD and the text's own bytes when a result is measured: a text of 1000
// characters asks for 32 + 1000 + 100 = 1132 bytes.
constexpr uint32_t TEXT_SPARE = 100;
// An element of a numeric "unicode" value is one UTF-16 unit, so a character beyond the first
// 65536 takes two elements, its surrogate pair.
constexpr int32_t LARGEST_CODE_UNIT = 65535;
// "loadpointer": the file name's limit, the items of the drawn form, and
// the room its two planes share.
constexpr uint32_t POINTER_FILE_LIMIT = 999;
// The counts include the pointer code that comes first: code, hot spot row, hot spot column, image
// and mask for the drawn form; code and file name for the file form.
constexpr uint32_t DRAWN_POINTER_ITEMS = 5;
constexpr uint32_t FILE_POINTER_ITEMS = 2;
// The image and the mask are counted together against this room, row by row, and
// POINTER_ROW_MARGIN must still be free after each row (see drawn_pointer).
constexpr uint32_t POINTER_PLANE_ROOM = 999;
constexpr uint32_t POINTER_ROW_MARGIN = 20;
// A cursor file: the resource type word and the first entry's hot spot.
constexpr int CURSOR_FILE_TYPE = 2;
// The file header takes 6 bytes and the hot spot lies 4 bytes into the first entry, hence 10; x
// comes first, then y, two bytes each.
constexpr int CURSOR_HOT_SPOT_AT = 10;
// "aplkeyboard" values and the keyboard modes they choose.
constexpr int KEYBOARD_MODES[] = {KEYBOARD_MODE_OFF, KEYBOARD_MODE_KEEP_MAP, KEYBOARD_MODE_STANDARD,
                                  KEYBOARD_MODE_UNIFIED};
// The four columns of a listing of registered classes.
constexpr uint32_t CLASS_LISTING_COLUMNS = 4;

// The pointer code of the whole screen, as last set.
int32_t screen_pointer = POINTER_DEFAULT;

// Swallows tooltips while the System object's "tooltipenabled" is 0.
class TooltipSwitch : public QObject {
public:
    // The filter stays installed once it is made; this flag alone decides whether tooltips pass.
    bool enabled = true;
    // Returning true ends the event's delivery. Events of other types get false and go on to their
    // receivers, as do tooltips while the flag is set.
    bool eventFilter(QObject*, QEvent* event) override { return !enabled && event->type() == QEvent::ToolTip; }
};

// The filter is made on the first use, by the getter or the setter of "tooltipenabled", and needs
// a running QApplication. Installed on the application object, it sees the events of the widgets
// of the whole program, not of one window. The application is its parent and so deletes it.
TooltipSwitch& tooltip_switch() {
    static TooltipSwitch* filter = [] {
        auto* f = new TooltipSwitch;
        f->setParent(qApp);
        qApp->installEventFilter(f);
        return f;
    }();
    return *filter;
}

// Reads a 32-bit word of a record at a byte offset, in the machine's byte order. The copy makes
// the alignment of the record irrelevant. The caller must know that four bytes are there. The
// functions below use offset 8 for the word with type and rank, and offsets from 12 on for the
// dimensions.
uint32_t word_at(const uint8_t* r, uint32_t at) {
    uint32_t w = 0;
    std::memcpy(&w, r + at, sizeof w);
    return w;
}

// Lays out an integer vector by hand: a header of four words (zero, the size of the whole record
// in bytes, the type word and the element count), then four bytes for each element. Three values
// make a record of 16 + 12 = 28 bytes.
Record integer_vector(const std::vector<int32_t>& values) {
    Record record(16 + 4 * values.size());
    uint32_t header[4] = {0, uint32_t(record.size()), INT_VECTOR_WORD, uint32_t(values.size())};
    std::memcpy(record.data(), header, sizeof header);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes;
    // the record is then the header alone.
    if (!values.empty()) std::memcpy(record.data() + 16, values.data(), 4 * values.size());
    return record;
}

// Gives the font and printer names as a nested vector with one character item for each name.
int names_result(const QStringList& names, uint8_t* area, uint32_t size) {
    std::vector<Record> items;
    for (const QString& name : names) items.push_back(CharRecord(AplOfUnicode(name)));
    // With no names the result is an empty character vector instead of a nested record without
    // items.
    if (items.empty()) return MakeCharVector(area, "", size);
    return WriteRecord(NestedRecord(items), area, size);
}

// The clipboard's text, its line ends as the interpreter's single CR.
int text_result(QwiSystem& system, uint8_t* area, uint32_t size) {
    QString text = QGuiApplication::clipboard()->text();
    // The pairs must go first. Were single line feeds replaced before them, each CR LF would end
    // up as two returns. In this order "a", CR LF, "b", LF becomes "a", CR, "b", CR.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    std::string apl = AplOfUnicode(text);
    // The length is taken after the translation to the interpreter's characters, since those are
    // the bytes that go into the area. When they do not fit, TooLarge is given the size that
    // would.
    uint32_t needed = TEXT_OVERHEAD + uint32_t(apl.size()) + TEXT_SPARE;
    if (needed > size) return system.TooLarge(needed);
    return MakeCharVector(area, apl.c_str(), size);
}

// Gives the clipboard's text as an integer vector with one UTF-16 unit to an element, so that
// characters the interpreter's own set lacks are kept. Line ends are not changed here, unlike in
// text_result.
int unicode_result(QwiSystem& system, uint8_t* area, uint32_t size) {
    QString text = GetUnicodeFromClipboard();
    // The text ends at the first zero unit; whatever follows it is dropped before the size is
    // worked out.
    qsizetype end = text.indexOf(QChar(0));
    if (end >= 0) text.truncate(end);
    // No text gives an empty character vector, not an empty integer one.
    if (text.isEmpty()) return MakeCharVector(area, "", size);
    // Four bytes for each unit: 100 units ask for 32 + 400 + 100 = 532 bytes.
    uint32_t needed = TEXT_OVERHEAD + 4 * uint32_t(text.size()) + TEXT_SPARE;
    if (needed > size) return system.TooLarge(needed);
    std::vector<int32_t> units;
    for (QChar c : text) units.push_back(c.unicode());
    return WriteRecord(integer_vector(units), area, size);
}

// An enhanced metafile's bytes, four to an element, go on the clipboard
// as the metafile and, for programs that take no metafile, as the picture
// it draws.
constexpr uint32_t SMALLEST_METAFILE_ELEMENTS = 5;

// All checks and the drawing come before the clipboard is touched, so a refused value leaves its
// contents as they were.
int set_picture(const uint8_t* value) {
    QByteArray bytes = BytesOfIntegerVector(value);
    // At four bytes to an element the least is 5 elements, or 20 bytes. The length is tested
    // before the bytes are looked at as a metafile.
    if (bytes.size() < qsizetype(4 * SMALLEST_METAFILE_ELEMENTS) || !IsEmf(bytes)) return DOMAIN;
    QImage image(EmfNaturalSize(bytes), QImage::Format_RGB32);
    // The image is null when the metafile's natural size is empty or the memory for it cannot be
    // had.
    if (image.isNull()) return FAILURE;
    // A new QImage has undefined pixels, so the parts that the metafile does not draw on must be
    // given a colour first.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is handed on; painting has to be
        // finished by the time setImageData takes its copy.
        QPainter painter(&image);
        PlayEmf(painter, bytes, image.rect());
    }
    auto* data = new QMimeData;
    data->setData(EMF_MIME, bytes);
    data->setImageData(image);
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return OK;
}

// Takes the new text in two forms. A value whose type byte is 11 is read as text, with its returns
// as line ends; from any other the elements are read as integers, one UTF-16 unit each, which is
// the form that unicode_result gives.
int set_unicode(const uint8_t* value) {
    if (!value) return DOMAIN;
    if ((word_at(value, 8) & 0xFF) == 11) {
        QString text;
        if (int rc = WholeText(value, text, CarriageReturns::AsLineEnds)) return rc;
        PutUnicodeOnClipboard(text);
        return OK;
    }
    // The upper half of the type word holds four times the rank, so a shift by 18 gives the rank
    // itself: an upper half of 8, which bit_matrix looks for, is rank 2.
    uint32_t rank = word_at(value, 8) >> 18;
    // A scalar, a vector and a matrix of a single row pass; each of them has one run of elements.
    if (rank > 2 || (rank == 2 && word_at(value, 12) != 1)) return 16;
    // The count is the last dimension: at offset 12 for a vector, at 16 for a matrix, whose row
    // count comes before it. A scalar has no dimensions and counts as one element.
    uint32_t count = rank == 0 ? 1 : word_at(value, 12 + 4 * (rank - 1));
    QString text;
    // The text is built in full before it goes to the clipboard, so a bad element halfway leaves
    // the old contents. A count of zero puts an empty text there.
    for (uint32_t i = 0; i < count; ++i) {
        int32_t unit = 0;
        if (int rc = GetArrayInteger(value, &unit, i)) return rc;
        if (unit < 0 || unit > LARGEST_CODE_UNIT) return DOMAIN;
        // Units are appended as they come, so the two halves of a surrogate pair in neighbouring
        // elements form one character again.
        text.append(QChar(char16_t(unit)));
    }
    PutUnicodeOnClipboard(text);
    return OK;
}

// Registered classes, a row each: description, class identifier, ProgID
// and an empty text.
int class_listing(const std::vector<AutomationEntry>& classes, uint8_t* area, uint32_t size) {
    // The items are collected row by row, four for each class, in the order in which the matrix
    // record takes them: three classes give 12 items and a matrix of 3 rows and 4 columns.
    std::vector<Record> items;
    for (const AutomationEntry& entry : classes) {
        items.push_back(CharRecord(AplOfUnicode(entry.description)));
        items.push_back(CharRecord(AplOfUnicode(entry.ClassId())));
        items.push_back(CharRecord(AplOfUnicode(QString::fromStdString(entry.progid))));
        items.push_back(CharRecord(""));
    }
    return WriteRecord(NestedMatrixRecord(items, uint32_t(classes.size()), CLASS_LISTING_COLUMNS), area, size);
}

// The version of the running kernel: its first two numbers.
std::pair<int32_t, int32_t> system_version() {
    // Only the parts before the first and second dots are used: "5.15.0-91" gives 5 and 15. A part
    // that is missing or is not wholly a number counts as 0, as toInt returns 0 for it.
    QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    int32_t major = parts.size() > 0 ? parts[0].toInt() : 0;
    int32_t minor = parts.size() > 1 ? parts[1].toInt() : 0;
    return {major, minor};
}

// The command line after the program's own name.
std::string command_line_rest() {
    QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program's own name. The list can be empty, and removeFirst must
    // not be called on an empty list.
    if (!arguments.isEmpty()) arguments.removeFirst();
    // The arguments are joined with single spaces and no quotes are added.
    return AplOfUnicode(arguments.join(QLatin1Char(' ')));
}

// A Boolean matrix value's shape and bits; false when the value is not a
// matrix of 0 and 1.
bool bit_matrix(const uint8_t* value, uint32_t& rows, uint32_t& columns, std::vector<bool>& bits) {
    uint32_t word = word_at(value, 8);
    uint8_t type = uint8_t(word & 0xFF);
    // An upper half of 8 means rank 2. Boolean and integer matrices are both taken, as a matrix of
    // 0 and 1 can be stored either way.
    if ((word >> 16) != 8 || (type != RECORD_BOOL && type != RECORD_INT)) return false;
    rows = word_at(value, 12);
    columns = word_at(value, 16);
    // The product is formed in size_t so that two large dimensions do not wrap at 32 bits.
    bits.assign(size_t(rows) * columns, false);
    for (uint32_t i = 0; i < bits.size(); ++i) {
        // Boolean elements are packed 32 to a word, the first in the highest bit, and run on from
        // row to row without padding. Element 33 is in the second word, at offset 24, and is moved
        // down by 31 - 1 = 30 bits. Integer elements take a word each.
        uint32_t n = type == RECORD_BOOL ? (word_at(value, 20 + 4 * (i / 32)) >> (31 - i % 32)) & 1
                                          : word_at(value, 20 + 4 * i);
        // The word is unsigned, so a negative integer shows as a large number and is refused here
        // as well.
        if (n > 1) return false;
        bits[i] = n == 1;
    }
    return true;
}

// The bytes a plane's row takes: whole bytes, an even number of them.
uint32_t row_bytes(uint32_t columns) {
    // Rounds up to bytes and then to an even count: 8 columns take 1 byte, made 2; 17 columns take
    // 3, made 4; 32 columns take 4.
    uint32_t bytes = (columns + 7) / 8;
    return bytes + (bytes & 1);
}

// A cursor drawn from an image and a mask: where the mask is 0 the screen
// shows, where it is 1 the image's 1 is white and its 0 black.
int drawn_pointer(const std::vector<const uint8_t*>& items, QCursor& cursor) {
    // load_pointer has already made sure that there are five items and that the code in items[0]
    // is in range; the rest is checked here. The caller's cursor is assigned only at the end, when
    // nothing can be refused any more.
    int32_t row = 0, column = 0;
    if (GetArraySingleInteger(items[1], &row) != OK || GetArraySingleInteger(items[2], &column) != OK) return DOMAIN;
    uint32_t rows = 0, columns = 0, mask_rows = 0, mask_columns = 0;
    std::vector<bool> image, mask;
    if (!bit_matrix(items[3], rows, columns, image) || !bit_matrix(items[4], mask_rows, mask_columns, mask))
        return DOMAIN;
    // Image and mask must have the same shape, as the loops below use one index for both, and must
    // not be empty.
    if (rows != mask_rows || columns != mask_columns || rows == 0 || columns == 0) return DOMAIN;
    // The hot spot counts from 0 and must lie on the picture. The signs are tested first, because
    // the casts would turn a negative number into a large one.
    if (row < 0 || column < 0 || uint32_t(row) >= rows || uint32_t(column) >= columns) return DOMAIN;
    // Both planes share one buffer of fixed size.
    uint32_t used = 0;
    // Twice the rows, for image and mask. A 32 by 32 cursor needs 64 rows of 4 bytes and passes.
    // One of 64 by 64 needs 128 rows of 8 bytes and fails after 122 of them, as 976 + 8 + 20 is
    // over 999. This also bounds the size of the images made next.
    for (uint32_t r = 0; r < 2 * rows; ++r) {
        if (used + row_bytes(columns) + POINTER_ROW_MARGIN > POINTER_PLANE_ROOM) return DOMAIN;
        used += row_bytes(columns);
    }
    QImage shape(int(columns), int(rows), QImage::Format_RGB32), opaque(int(columns), int(rows), QImage::Format_RGB32);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            // Black pixels become set bits in a QBitmap, and QCursor reads the two bits together.
            // Mask 0 leaves both clear, so the screen shows. Mask 1 with image 1 sets only the
            // mask bit and gives white; mask 1 with image 0 sets both and gives black.
            size_t i = size_t(r) * columns + c;
            // A set bit of the cursor's bitmap is black, of its mask opaque.
            shape.setPixel(int(c), int(r), mask[i] && !image[i] ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            opaque.setPixel(int(c), int(r), mask[i] ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    // QCursor wants the hot spot as x and then y, so the column goes before the row. MonoOnly
    // keeps the conversion to pure black and white.
    cursor = QCursor(QBitmap::fromImage(shape, Qt::MonoOnly), QBitmap::fromImage(opaque, Qt::MonoOnly), column, row);
    return OK;
}

// A cursor read from a cursor file, with the hot spot that the file gives.
int file_pointer(const uint8_t* item, QCursor& cursor) {
    // One more than the limit, for the zero that ends the string.
    char name[POINTER_FILE_LIMIT + 1];
    if (int rc = ArrayToRawString(item, name, POINTER_FILE_LIMIT)) return rc;
    QString path = UnicodeOfApl(name);
    QFile file(path);
    if (!OpenFileToRead(file)) return FAILURE;
    // The file's suffix is handed to the reader as the name of the format. With no suffix the name
    // is empty and the reader finds the format from the contents.
    QImage image = QImageReader(&file, QFileInfo(path).suffix().toLatin1()).read();
    if (image.isNull()) return FAILURE;
    int x = 0, y = 0;
    // Reading the image has moved the file position, so the header is read again from the start.
    // The hot spot stays at 0, 0 if this fails.
    if (file.seek(0)) {
        QByteArray head = file.read(CURSOR_HOT_SPOT_AT + 4);
        // Two bytes with the low one first: 5 and 1 give 5 + 256 = 261. The casts through uint8_t
        // keep bytes above 127 from turning negative.
        auto u16 = [&](int at) { return int(uint8_t(head[at])) | int(uint8_t(head[at + 1])) << 8; };
        // The size is compared first so that a short file is never indexed past its end. An image
        // that is not of the cursor type is still used, with its hot spot at the top left corner.
        if (head.size() == CURSOR_HOT_SPOT_AT + 4 && u16(2) == CURSOR_FILE_TYPE) {
            x = u16(CURSOR_HOT_SPOT_AT);
            y = u16(CURSOR_HOT_SPOT_AT + 2);
        }
    }
    cursor = QCursor(QPixmap::fromImage(image), x, y);
    return OK;
}

// Defines one of the application's pointer codes. A nested value has the code and either a file
// name or a drawing; a plain numeric value has the code and a cursor handle. The cursor is
// complete before SetApplicationPointer is called, so after an error the code keeps the pointer it
// had.
int load_pointer(const QwiSystem& system, const uint8_t* value) {
    if (!value) return DOMAIN;
    QCursor cursor;
    int32_t code = 0;
    if (word_at(value, 8) == NESTED_VECTOR_WORD) {
        std::vector<const uint8_t*> items = ItemsOf(value);
        if (items.empty() || GetArraySingleInteger(items[0], &code) != OK) return DOMAIN;
        // The code is checked before the other items, so no file is opened for a number outside
        // the application's range.
        if (code < FIRST_APPLICATION_POINTER || code > LAST_APPLICATION_POINTER) return DOMAIN;
        // The number of items alone chooses the form: two for a file, five for a drawing, and any
        // other count is a LENGTH error.
        if (items.size() == FILE_POINTER_ITEMS) {
            // Only the form that reads a file asks this; a drawing or a handle is accepted either
            // way.
            if (!system.ServesFileMember()) return FAILURE;
            if (int rc = file_pointer(items[1], cursor)) return rc;
        } else if (items.size() == DRAWN_POINTER_ITEMS) {
            if (int rc = drawn_pointer(items, cursor)) return rc;
        } else {
            return LENGTH;
        }
    } else {
        // A number and the handle of a cursor this front end made.
        int32_t pair[2] = {};
        uint32_t count = 0;
        // Exactly two numbers are needed. Here a wrong count is answered with DOMAIN, unlike in
        // the nested forms.
        if (GetArrayIntegers(value, pair, 2, &count) != OK || count != 2) return DOMAIN;
        code = pair[0];
        if (code < FIRST_APPLICATION_POINTER || code > LAST_APPLICATION_POINTER) return DOMAIN;
        const QCursor* made = ApplicationPointer(pair[1]);
        // A handle that stands for no cursor is a FAILURE and not a DOMAIN error, as the value
        // itself has the right form.
        if (!made) return FAILURE;
        // The cursor is copied, so the code and the handle have a QCursor each.
        cursor = *made;
    }
    SetApplicationPointer(code, cursor);
    return OK;
}

void set_screen_pointer(int32_t code, int32_t handle) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // Qt stacks override cursors, so the old ones are all taken off before this point and at most
    // one is set below. A code that yields no cursor therefore leaves the widgets' own cursors
    // showing.
    std::optional<QCursor> cursor = CursorOfPointer(code, handle);
    if (cursor) QApplication::setOverrideCursor(*cursor);
    bool application = code >= FIRST_APPLICATION_POINTER && code <= LAST_APPLICATION_POINTER;
    // Only a code that can stand by itself is remembered for the "pointer" getter: one of the
    // application's, or one with a system shape. After a cursor set by its handle, or none at all,
    // the getter gives POINTER_DEFAULT.
    screen_pointer = cursor && code != POINTER_FROM_HANDLE && (application || ShapeOfPointerCode(code) >= 0)
                         ? code
                         : POINTER_DEFAULT;
}

// "size" and "workarea" of the screen, in the System object's units.
int screen_result(QwiSystem& system, int member, uint8_t* area, uint32_t size) {
    QScreen* screen = QGuiApplication::primaryScreen();
    // A program can run without a screen, and the primary screen is then null.
    if (!screen) return DOMAIN;
    double x = 1, y = 1;
    system.GetScaleFactors(x, y, false);
    // The available geometry leaves out what the desktop keeps for itself, such as panels, so its
    // top and left need not be 0.
    QRect r = member == MEMBER_SIZE ? screen->geometry() : screen->availableGeometry();
    std::vector<double> values;
    // "workarea" gives four numbers (top, left, height, width) and "size" only the last two.
    // Vertical values are divided by y, horizontal ones by x: a screen of 1920 by 1080 with
    // factors 8 and 16 has the size 67.5 240.
    if (member == MEMBER_WORKAREA) values = {r.top() / y, r.left() / x};
    values.push_back(r.height() / y);
    values.push_back(r.width() / x);
    return WriteRecord(FloatVectorRecord(values), area, size);
}

// A record for the result area, or its size for the retry.
int record_result(QwiSystem& system, const Record& record, uint8_t* area, uint32_t size) {
    // The area must be larger than the record by at least one byte: a record of 100 bytes is
    // refused in an area of 100, and 101 is asked for.
    if (record.size() >= size) return system.TooLarge(record.size() + 1);
    return WriteRecord(record, area, size);
}

int contents_result(QwiSystem& system, uint8_t* area, uint32_t size) {
    Record record;
    int rc = GetArrayFromClipboard(record);
    // Text is the fallback only when the clipboard holds nothing that can be taken as an array.
    // Any other error goes back to the caller and does not turn into text.
    if (rc == CLIPBOARD_NOTHING_USABLE) return text_result(system, area, size);
    if (rc != OK) return rc;
    return record_result(system, record, area, size);
}

int set_bitmap(const uint8_t* value) {
    // Only integer elements are taken as pixels; a Boolean matrix is refused, although bit_matrix
    // accepts one for a pointer.
    if (!value || (word_at(value, 8) & 0xFF) != RECORD_INT) return DOMAIN;
    QImage image;
    // The image is made before the clipboard is touched, so a matrix that cannot be converted
    // leaves the old contents.
    if (int rc = ImageOfMatrix(value, image)) return rc;
    QGuiApplication::clipboard()->setImage(image);
    return OK;
}

int set_keyboard(const uint8_t* value) {
    int32_t choice = 0;
    if (int rc = ReadOneInteger(value, choice)) return rc;
    // The value is an index into KEYBOARD_MODES, so the bound follows the table: 2 chooses
    // KEYBOARD_MODE_STANDARD, 4 is refused.
    if (choice < 0 || choice >= int32_t(std::size(KEYBOARD_MODES))) return DOMAIN;
    SetKeyboardMode(KEYBOARD_MODES[choice]);
    // The mode is program-wide, so each shell in the list is told, and only after the new mode has
    // been set.
    for (APLShell* s = ShellList; s; s = s->next) s->SendShellMessage(KIND_NONE, SM_KEYBOARD_MODE, 0, 0);
    return OK;
}

// One name per class id: the first of its synonyms.
int classes_result(uint8_t* area, uint32_t size) {
    std::vector<int> seen;
    std::vector<Record> names;
    for (const GuiName& row : GuiClassTable()) {
        // The table may hold several names for one id. The first row wins, so the order of the
        // rows decides which synonym is listed; the result itself is sorted afterwards.
        if (std::find(seen.begin(), seen.end(), row.id) != seen.end()) continue;
        seen.push_back(row.id);
        names.push_back(CharRecord(AplOfUnicode(QString::fromLatin1(row.name))));
    }
    return WriteRecord(SortedNamesRecord(names), area, size);
}

// The "APL" object that started this task as its child; null when none.
QwiAPLTask* owner_task_object(QwiSystem& system) { return static_cast<QwiAPLTask*>(system.ownerTaskObject); }

}  // namespace

}  // namespace kovawin

using namespace kovawin;

// The System object: the members of every object but those that open,
// close, make or destroy it, and the members of the whole program.
const QwiMemberTable& QwiSystem::Members() {
    using M = QwiSystem;
    // Built on the first call and shared from then on. It starts from the members of QwiObj and
    // removes those that make no sense for an object that is neither made nor destroyed by the
    // program. A getter writes its result into the area and returns a result code; a setter is
    // given the value's record, which can be null.
    static const QwiMemberTable table = QwiMemberTable::Of<M>(&QwiObj::Members(),
                                                              {
                                                                  {.id = MEMBER_DELETE, .show = MemberShow::Removed},
                                                                  {.id = MEMBER_OPEN, .show = MemberShow::Removed},
                                                                  {.id = MEMBER_CLOSE, .show = MemberShow::Removed},
                                                                  {.id = MEMBER_NEW, .show = MemberShow::Removed},
                                                                  {.id = MEMBER_CREATE, .show = MemberShow::Removed},
                                                                  {MEMBER_OPENED, MemberType::Boolean, nullptr,
                                                                   [](M&, int, const uint8_t*) { return DOMAIN; }},
                                                                  {MEMBER_SCALE},
                                                                  {MEMBER_COLOUR},
                                                                  {MEMBER_UNITS},
                                                                  {MEMBER_AQUAADJUST},
                                                                  {MEMBER_TASKID, MemberType::Integer,
                                                                   IntegerGetter<M>([](M& o) {
                                                                       // The task's address serves as its number. The mask
                                                                       // drops the bits above the lowest 31, so the result
                                                                       // fits an int32_t and is never negative.
                                                                       return int32_t(
                                                                           reinterpret_cast<uintptr_t>(o.task) &
                                                                           0x7FFFFFFF);
                                                                   })},
                                                                  {MEMBER_CLASSES, MemberType::Nested,
                                                                   [](M&, int, uint8_t* area, uint32_t size) {
                                                                       return classes_result(area, size);
                                                                   }},
                                                                  {MEMBER_SIZE, MemberType::Number, &screen_result},
                                                                  {MEMBER_WORKAREA, MemberType::Number, &screen_result},
                                                                  {MEMBER_TEXT, MemberType::Text,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       return text_result(o, area, size);
                                                                   },
                                                                   [](M&, int, const uint8_t* value) {
                                                                       QString text;
                                                                       // A value that is not text is refused before the
                                                                       // clipboard changes.
                                                                       if (int rc =
                                                                               WholeText(value, text,
                                                                                         CarriageReturns::AsLineEnds))
                                                                           return rc;
                                                                       QGuiApplication::clipboard()->setText(text);
                                                                       return OK;
                                                                   }},
                                                                  {MEMBER_UNICODE, MemberType::Any,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       return unicode_result(o, area, size);
                                                                   },
                                                                   [](M&, int, const uint8_t* value) {
                                                                       return set_unicode(value);
                                                                   }},
                                                                  {MEMBER_CONTENTS, MemberType::Any,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       return contents_result(o, area, size);
                                                                   },
                                                                   [](M& o, int, const uint8_t* value) {
                                                                       if (!value) return DOMAIN;
                                                                       // The clipboard side gets a copy of the record
                                                                       // together with the task that it came from;
                                                                       // contents_result reads an array back.
                                                                       PutArrayOnClipboard(CopyRecord(value), o.task);
                                                                       return OK;
                                                                   }},
                                                                  {MEMBER_PICTURE, MemberType::Integer,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       const QMimeData* data =
                                                                           QGuiApplication::clipboard()->mimeData();
                                                                       // With no data object, or one without a metafile,
                                                                       // the bytes are empty and go through the same
                                                                       // conversion, so an empty clipboard is not an error.
                                                                       return record_result(
                                                                           o,
                                                                           IntegerVectorOfBytes(
                                                                               data ? data->data(EMF_MIME)
                                                                                    : QByteArray()),
                                                                           area, size);
                                                                   },
                                                                   [](M&, int, const uint8_t* value) {
                                                                       return set_picture(value);
                                                                   }},
                                                                  {MEMBER_BITMAP, MemberType::Integer,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       QImage image =
                                                                           QGuiApplication::clipboard()->image();
                                                                       // A clipboard without a picture gives an empty
                                                                       // matrix instead of an error.
                                                                       if (image.isNull()) return MakeEmptyMatrix(area);
                                                                       return record_result(o, MatrixOfImage(image),
                                                                                            area, size);
                                                                   },
                                                                   [](M&, int,
                                                                      const uint8_t*
                                                                          value) { return set_bitmap(value); }},
                                                                  {MEMBER_VERSION, MemberType::Integer,
                                                                   [](M&, int, uint8_t* area, uint32_t size) {
                                                                       const ProgramVersion& program =
                                                                           GetProgramVersion();
                                                                       auto [major, minor] = system_version();
                                                                       // Five integers: the program's version as one
                                                                       // number, two fixed ones, and the system's major and
                                                                       // minor version. Version words 2, 3 and 4 give 200 +
                                                                       // 30 + 4 = 234.
                                                                       return WriteRecord(
                                                                           integer_vector({program.words[0] * 100 +
                                                                                               program.words[1] * 10 +
                                                                                               program.words[2],
                                                                                           1, 1, major, minor}),
                                                                           area, size);
                                                                   }},
                                                                  {MEMBER_FILE, MemberType::Text,
                                                                   [](M&, int, uint8_t* area, uint32_t size) {
                                                                       // The temporary string lives until the end of the
                                                                       // whole statement, so the pointer from c_str() stays
                                                                       // valid during the call.
                                                                       return MakeCharVector(
                                                                           area, command_line_rest().c_str(), size);
                                                                   }},
                                                                  {MEMBER_DIRECTORY, MemberType::Text,
                                                                   [](M&, int, uint8_t* area, uint32_t size) {
                                                                       return MakeCharVector(
                                                                           area,
                                                                           AplOfUnicode(QString::fromStdString(
                                                                                            GetProgramFolder()))
                                                                               .c_str(),
                                                                           size);
                                                                   }},
                                                                  {MEMBER_ACTION, MemberType::Text,
                                                                   [](M&, int, uint8_t* area, uint32_t size) {
                                                                       // The member can be read but its text is always
                                                                       // empty.
                                                                       return MakeCharVector(area, "", size);
                                                                   }},
                                                                  {MEMBER_HOST, MemberType::Text,
                                                                   [](M& o, int, uint8_t* area, uint32_t size) {
                                                                       // The in-process interpreter has no host.
                                                                       auto* remote =
                                                                           dynamic_cast<APLTaskRemote*>(o.task);
                                                                       // A remote task whose port is 0 is treated like one
                                                                       // of another type: the pointer is cleared and the
                                                                       // result is an empty text.
                                                                       if (remote && remote->Port() == 0)
                                                                           remote = nullptr;
                                                                       return MakeCharVector(
                                                                           area,
                                                                           remote ? AplOfUnicode(QString::fromStdString(
                                                                                                     remote->Host()))
                                                                                        .c_str()
                                                                                  : "",
                                                                           size);
                                                                   }},
                                                                  {MEMBER_XCLASSES, MemberType::Any,
                                                                   [](M&, int, uint8_t* area, uint32_t size) {
                                                                       // The flag tells this list from the one of
                                                                       // "oledoctypes", which asks the same function with
                                                                       // true.
                                                                       return class_listing(ControlClassEntries(false),
                                                                                            area, size);
                                                                   }},
                                                                  {MEMBER_OLECLASSES, MemberType::Any,
                                                                   [](M&, int, uint8_t* area, uint32_t size) {
                                                                       return class_listing(AutomationClassEntries(),
                                                                                            area, size);
                                                                   }},
                                                                  {MEMBER_OLEDOCTYPES, MemberType::Any,
                                                                   [](M&, int, uint8_t* area, uint32_t size) {
                                                                       return class_listing(ControlClassEntries(true),
                                                                                            area, size);
                                                                   }},
                                                                  {MEMBER_FONTS, MemberType::Nested,
                                                                   [](M&, int, uint8_t* area, uint32_t size) {
                                                                       return names_result(QFontDatabase::families(),
                                                                                           area, size);
                                                                   }},
                                                                  {MEMBER_PRINTERS, MemberType::Any,
                                                                   [](M&, int, uint8_t* area, uint32_t size) {
                                                                       // A computer without printers gives an empty
                                                                       // character vector (see names_result).
                                                                       return names_result(
                                                                           QPrinterInfo::availablePrinterNames(), area,
                                                                           size);
                                                                   }},
                                                                  {MEMBER_POINTER, MemberType::Integer,
                                                                   IntegerGetter<M>([](M&) {
                                                                       // The cursor on Qt's stack decides, not the variable
                                                                       // alone: once no override is active the default is
                                                                       // reported, even if screen_pointer still holds an
                                                                       // older code.
                                                                       return QApplication::overrideCursor()
                                                                                  ? screen_pointer
                                                                                  : POINTER_DEFAULT;
                                                                   }),
                                                                   [](M&, int, const uint8_t* value) {
                                                                       int32_t code = 0, handle = 0;
                                                                       // The value is read in full before the pointer
                                                                       // changes, so an error leaves the present one
                                                                       // showing.
                                                                       if (int rc =
                                                                               ReadPointerValue(value, &code, &handle))
                                                                           return rc;
                                                                       set_screen_pointer(code, handle);
                                                                       return OK;
                                                                   }},
                                                                  {MEMBER_APLKEYBOARD, MemberType::Boolean,
                                                                   BooleanGetter<M>(
                                                                       [](M&) { return Prefs.values.apl_keyboard; }),
                                                                   [](M&, int, const uint8_t* value) {
                                                                       return set_keyboard(value);
                                                                   }},
                                                                  {MEMBER_TOOLTIPENABLED, MemberType::Boolean,
                                                                   BooleanGetter<M>(
                                                                       [](M&) { return tooltip_switch().enabled; }),
                                                                   BooleanSetter<M>([](M&, bool on) {
                                                                       // Only the flag changes. The first use of the
                                                                       // switch, here or in the getter, also installs the
                                                                       // filter.
                                                                       tooltip_switch().enabled = on;
                                                                   })},
                                                                  {MEMBER_RESET, MemberType::Any,
                                                                   ActionGetter<M>([](M& o) {
                                                                       o.Reset();
                                                                       // The override cursors belong to the whole
                                                                       // application and not to the task's objects, so they
                                                                       // are taken off here, and the remembered code has to
                                                                       // follow them.
                                                                       while (QApplication::overrideCursor())
                                                                           QApplication::restoreOverrideCursor();
                                                                       screen_pointer = POINTER_DEFAULT;
                                                                   })},
                                                                  // onSignal on the "APL" object that started this
                                                                  // task, if any.
                                                                  {MEMBER_SIGNAL, MemberType::Any,
                                                                   ActionGetter<M>([](M& o) {
                                                                       // Reading the member signals without a value, which
                                                                       // ChildSignal gets as null; with no owner nothing
                                                                       // happens.
                                                                       if (QwiAPLTask* owner = owner_task_object(o))
                                                                           owner->ChildSignal(nullptr);
                                                                   }),
                                                                   [](M& o, int, const uint8_t* value) {
                                                                       // Null is refused here, because ChildSignal takes it
                                                                       // to mean a signal without a value, which is what
                                                                       // the getter sends.
                                                                       if (!value) return DOMAIN;
                                                                       QwiAPLTask* owner = owner_task_object(o);
                                                                       // Without an owner the value is dropped and the
                                                                       // assignment still succeeds, so a program runs the
                                                                       // same whether or not another task started it.
                                                                       return owner ? owner->ChildSignal(value) : OK;
                                                                   }},
                                                                  {MEMBER_LOADPOINTER, MemberType::Any, nullptr,
                                                                   [](M& o, int, const uint8_t* value) {
                                                                       return load_pointer(o, value);
                                                                   }},
                                                              },
                                                              {EVENT_SIGNAL, EVENT_ABOUT_MENU, EVENT_PREFERENCES_MENU,
                                                               EVENT_QUIT_MENU},
                                                              {EVENT_OPEN, EVENT_CLOSE, EVENT_DESTROY});
    return table;
}
