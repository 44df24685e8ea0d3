// The GUI objects (see qwi.h).
#include "frontend/guisys/qwi.h"

#include <QApplication>
#include <QCursor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTime>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "frontend/core/array_values.h"
#include "frontend/app/engine_dispatch.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

// Result codes.
using namespace kovawin::result_codes;

// Member and event ids.
using namespace kovawin::gui_ids;

// The limit leaves room for the terminating zero: buffers are declared one byte longer than the
// limit passed to the conversion.
constexpr uint32_t EVENT_NAME_LIMIT = 255;
constexpr uint32_t FONT_NAME_LIMIT = 255;
// The items are, in order, family, height, style and character set. set_font rejects longer lists,
// so its last case handles item 3 and nothing else.
constexpr uint32_t FONT_ITEMS = 4;
// The font names reported as the upright APL font.
constexpr const char* UPRIGHT_ALIASES[] = {"KOVA Mac", "KOVA Mac Unicode"};
// Both aliases map to this name when the font is set and when it is read back, so a program sees
// one name for the upright font whichever alias it used.
constexpr char UPRIGHT_FONT[] = "KOVA Upright";
// Resolution assumed when no screen can be asked.
constexpr double FALLBACK_DPI = 72.0;
constexpr double POINTS_PER_INCH = 72.0;
constexpr double TWIPS_PER_INCH = 1440.0;
constexpr double MILLIMETRES_PER_INCH = 25.4;
// Pixels per unit in a scale mode that GetScaleFactors has no case for: 10 units across are 80
// pixels, 10 down are 160.
constexpr double CELL_WIDTH = 8.0;
constexpr double CELL_HEIGHT = 16.0;
// Modes are numbered from 1 to this value. It is the upper bound for setting the scale and also
// the row count of the units matrix, so both must change together.
constexpr int SCALE_MODES = 6;

// Character sets of the "font" member: name, number.
struct Charset {
    const char* name;
    int number;
};
// The first letters are all different, and set_font picks an entry by its first letter alone. An
// added entry must keep them distinct, or the later one wins.
constexpr Charset CHARSETS[] = {{"ansi", 0},   {"default", 1},  {"symbol", 2},      {"mac", 77},  {"greek", 161},
                                {"turkish", 162}, {"baltic", 186}, {"easteurope", 238}, {"oem", 255}};

// The name of the System object: "#" in the interpreter's codes.
constexpr char SYSTEM_OBJECT_NAME[] = "\xA1";
// Bounds the walk up the parents. In a deeper tree the outermost names are dropped and the
// innermost ten are kept.
constexpr int FULL_NAME_LEVELS = 10;

// The text goes over as a C string without a length, so it ends at its first zero byte.
int text_result(const std::string& apl, uint8_t* area, uint32_t size) {
    return MakeCharVector(area, apl.c_str(), size);
}

// Table names are plain Latin-1 and go through Unicode into the interpreter's own character codes,
// as user-visible text does.
Record table_name(const char* name) { return CharRecord(AplOfUnicode(QString::fromLatin1(name))); }

// The first name of each member id in [first, last) that the flags mark,
// in the table's order.
std::vector<Record> marked_members(const PropertyFlags& flags, int first, int last, bool capitalised) {
    std::vector<Record> names;
    // Several names may share one id. The first one met marks the id as seen, so later aliases of
    // the same member are left out of the list.
    std::array<bool, MEMBER_COUNT> seen{};
    for (const GuiName& row : GuiMemberTable()) {
        if (row.id < first || row.id >= last || seen[size_t(row.id)] || !flags.members[size_t(row.id)]) continue;
        seen[size_t(row.id)] = true;
        std::string name = row.name;
        // The cast to an unsigned byte matters: toupper is undefined for negative values, which a
        // plain char may hold.
        if (capitalised && !name.empty()) name[0] = char(std::toupper(uint8_t(name[0])));
        names.push_back(table_name(name.c_str()));
    }
    return names;
}

std::string lowered(std::string name) {
    for (char& c : name) c = char(std::tolower(uint8_t(c)));
    return name;
}

// A sorted list of names; an empty character vector when there are none.
int sorted_names(std::vector<Record> names, uint8_t* area, uint32_t size) {
    // The empty case is answered apart, as a character vector and not as a nested list without
    // items.
    if (names.empty()) return MakeCharVector(area, "", size);
    return WriteRecord(SortedNamesRecord(names), area, size);
}

}  // namespace

// Ids index the arrays unchecked here, so they must be valid; MarkNamed is the checked way in.
void PropertyFlags::Mark(std::initializer_list<int> member_ids, std::initializer_list<int> event_ids) {
    for (int id : member_ids) members[size_t(id)] = 1;
    for (int id : event_ids) events[size_t(id)] = 1;
}

void PropertyFlags::Clear(std::initializer_list<int> member_ids, std::initializer_list<int> event_ids) {
    for (int id : member_ids) members[size_t(id)] = 0;
    for (int id : event_ids) events[size_t(id)] = 0;
}

void PropertyFlags::MarkNamed(std::initializer_list<const char*> member_names,
                              std::initializer_list<const char*> event_names) {
    // The checked access throws for an id outside the array, so a name whose lookup yields such an
    // id (a negative one becomes a huge index) stops here and does not write elsewhere.
    for (const char* name : member_names) members.at(size_t(PropertyNameToId(name))) = 1;
    // Event names are lowered before the lookup, so callers may write them in mixed case; member
    // names are passed on as given.
    for (const char* name : event_names) events.at(size_t(EventNameToId(lowered(name)))) = 1;
}

void PropertyFlags::ClearNamed(std::initializer_list<const char*> member_names,
                               std::initializer_list<const char*> event_names) {
    for (const char* name : member_names) members.at(size_t(PropertyNameToId(name))) = 0;
    for (const char* name : event_names) events.at(size_t(EventNameToId(lowered(name)))) = 0;
}

QwiObj::QwiObj(APLTask* owner, QwiObj* parent_object) : task(owner), parent(parent_object) {
    // A child starts with its parent's scale mode and adjustment. These are copies: changing the
    // parent later does not reach children that already exist.
    if (parent) {
        scaleMode = parent->scaleMode;
        aquaAdjust = parent->aquaAdjust;
    }
    FindWindow();
}

QwiObj::~QwiObj() = default;

// Walks up to the object directly under the System object. If that one is of a window class and
// has a control, it becomes this object's window; without a control the walk still ends and the
// window stays as it was.
void QwiObj::FindWindow() {
    for (QwiObj* c = this; c; c = c->parent) {
        if (c->parent && c->parent->classId == CLASS_SYSTEM &&
            (c->classId == CLASS_WINDOW || c->classId == CLASS_DIALOG || c->classId == CLASS_DOCUMENT ||
             c->classId == CLASS_MDI_WINDOW)) {
            if (c->control) window = c;
            return;
        }
    }
}

// Follows the parents to the root, which must be a QwiSystem because the cast is unchecked. An
// object has to be linked to its parent before anything that takes the system lock is called on
// it.
QwiSystem* QwiObj::System() const {
    const QwiObj* o = this;
    while (o->parent) o = o->parent;
    return static_cast<QwiSystem*>(const_cast<QwiObj*>(o));
}

std::string QwiObj::GetFullName() const {
    // The System object answers with its own name; for other objects it is left out of the path.
    if (classId == CLASS_SYSTEM) return name;
    std::vector<const QwiObj*> chain;
    // The chain is gathered from the object outwards and then read backwards: a button b in a
    // frame f of a window w gives b, f, w and comes out as w.f.b.
    for (const QwiObj* o = this; o && o->classId != CLASS_SYSTEM && int(chain.size()) < FULL_NAME_LEVELS;
         o = o->parent)
        chain.push_back(o);
    std::string full;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!full.empty()) full += '.';
        full += (*it)->name;
    }
    return full;
}

void QwiObj::Open() {
    // Opening twice does nothing, so the Open event is not raised again for an object that is
    // already open.
    if (opened) return;
    // Set before the event is raised, so whoever looks at the object from then on finds it open.
    opened = true;
    FireEvent(EVENT_OPEN);
    if (showable && visible && control) control->show();
    QwiSystem* system = System();
    std::lock_guard guard(system->lock);
    // The open that was waited for has now happened. Another object's pending open is left alone.
    if (system->pendingOpen == this) system->pendingOpen = nullptr;
}

void QwiObj::Trigger(int eventId) { FireEvent(eventId); }

bool IsInterpreterObjectName(const std::string& name) {
    QString text = UnicodeOfApl(name);
    return text.startsWith(QLatin1String(INTERPRETER_NAME_PREFIX)) ||
           text.startsWith(QLatin1String(INTERPRETER_WINDOW_PREFIX));
}

// An object with no task is driven by no engine: the front end's own.
bool QwiObj::ServesFileMember() const { return !task || kovawin::ServesHostRequests(*task); }

// Leaves the needed size on the System object next to the returned code, so the caller of a failed
// get can learn how large an area to offer.
int QwiObj::TooLarge(size_t needed) {
    System()->tooLarge = true;
    System()->neededSize = int32_t(needed);
    return TOO_SMALL;
}

// The factors are pixels per unit: multiply to get pixels, divide to get units. With use_parent
// the parent's mode decides, or the object's own when it has no parent.
void QwiObj::GetScaleFactors(double& x, double& y, bool use_parent) const {
    int mode = use_parent && parent ? parent->scaleMode : scaleMode;
    if (mode == SCALE_PIXELS) {
        x = y = 1.0;
        return;
    }
    double dx = FALLBACK_DPI, dy = FALLBACK_DPI;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        dx = screen->logicalDotsPerInchX();
        dy = screen->logicalDotsPerInchY();
    }
    switch (mode) {
        case SCALE_DIALOG_UNITS: {
            // A quarter of the average character's width, an eighth of its
            // height, in the application's font.
            QFontMetrics metrics(QApplication::font());
            // With an average character 8 pixels wide and 16 high, a unit is 2 pixels in both
            // directions.
            x = metrics.averageCharWidth() * 0.25;
            y = metrics.height() * 0.125;
            return;
        }
        // At 96 dots per inch a point is 96 / 72 = 1.33 pixels, a twip 96 / 1440 = 0.067 and a
        // millimetre 96 / 25.4 = 3.78.
        case SCALE_POINTS: x = dx / POINTS_PER_INCH; y = dy / POINTS_PER_INCH; return;
        case SCALE_TWIPS: x = dx / TWIPS_PER_INCH; y = dy / TWIPS_PER_INCH; return;
        case SCALE_MILLIMETRES: x = dx / MILLIMETRES_PER_INCH; y = dy / MILLIMETRES_PER_INCH; return;
        default: x = CELL_WIDTH; y = CELL_HEIGHT; return;
    }
}

int QwiObj::StoreColours(const uint8_t* value, int32_t& first, int32_t& second) {
    // Nothing is stored unless the whole value parses. A colour not given keeps the stored one,
    // while the caller still receives both parsed values.
    if (int rc = ParseColourPair(value, first, second)) return rc;
    if (first != COLOUR_NOT_GIVEN) foreColour = first;
    if (second != COLOUR_NOT_GIVEN) backColour = second;
    return OK;
}

int QwiObj::SetColours(const uint8_t* value, int32_t& fore, int32_t& back) {
    int32_t first = 0, second = 0;
    if (int rc = StoreColours(value, first, second)) return rc;
    // Turns a stored colour into one to paint with. The search goes up a single level: if the
    // parent itself says COLOUR_PARENT, or there is no parent, the result is COLOUR_DEFAULT and
    // the grandparent is not asked.
    auto effective = [this](int32_t stored, int32_t QwiObj::*field) {
        if (stored != COLOUR_PARENT) return stored;
        return parent && parent->*field != COLOUR_PARENT ? parent->*field : COLOUR_DEFAULT;
    };
    fore = effective(foreColour, &QwiObj::foreColour);
    back = effective(backColour, &QwiObj::backColour);
    return OK;
}

// Returns the list together with the lock that guards it, so the list may be used for as long as
// the returned store lives. Objects with a shared list use that list's own lock, the others the
// system lock.
QwiObj::UserPropertyStore QwiObj::LockUserProperties() {
    std::unique_lock guard(System()->lock);
    // The pointer is copied under the system lock. The copy keeps the shared list and its mutex
    // alive even if the object lets go of them meanwhile.
    std::shared_ptr<SharedUserProperties> shared = sharedProperties;
    if (!shared) return {nullptr, std::move(guard), &userProperties};
    // The system lock is given up before the shared one is taken, so the two are never held
    // together here and cannot deadlock against each other.
    guard.unlock();
    std::unique_lock shared_guard(shared->lock);
    // Taken before the pointer is moved into the result, after which the local one is empty.
    std::vector<UserProperty>* list = &shared->list;
    return {std::move(shared), std::move(shared_guard), list};
}

int QwiObj::GetUserProperty(const std::string& property, uint8_t* area, uint32_t size) {
    UserPropertyStore store = LockUserProperties();
    for (const UserProperty& p : *store.list) {
        if (p.name != property) continue;
        // The size is checked before copying, so a short area is left untouched and the needed
        // size is reported through the System object.
        if (p.value.size() > size) return TooLarge(p.value.size());
        std::memcpy(area, p.value.data(), p.value.size());
        return OK;
    }
    return NO_VALUE;
}

int QwiObj::SetUserProperty(const std::string& property, const uint8_t* value) {
    if (!value) return DOMAIN;
    UserPropertyStore store = LockUserProperties();
    for (UserProperty& p : *store.list)
        if (p.name == property) {
            p.value = CopyRecord(value);
            return OK;
        }
    // A new property goes to the front of the list; an existing one is replaced in its place
    // above, so a name occurs once.
    store.list->insert(store.list->begin(), UserProperty{property, CopyRecord(value)});
    return OK;
}

void QwiObj::SetPendingResult(std::vector<uint8_t> record) {
    QwiSystem* system = System();
    std::lock_guard guard(system->lock);
    system->pendingResult = std::move(record);
    // A separate flag, so that an empty record can still count as a result.
    system->hasPendingResult = true;
}

namespace {

// The four items of the "font" member.
int font_result(const QwiObj& object, const QWidget& widget, uint8_t* area, uint32_t size) {
    QFont font = widget.font();
    QFontInfo info(font);
    // The family is the one asked for, not the one the system substituted; the sizes below come
    // from QFontInfo and are those of the font really in use.
    std::string family = AplOfUnicode(font.family());
    for (const char* alias : UPRIGHT_ALIASES)
        if (font.family() == QLatin1String(alias)) family = AplOfUnicode(QString::fromLatin1(UPRIGHT_FONT));
    Record height;
    int pixels = std::abs(info.pixelSize());
    if (object.scaleMode == SCALE_POINTS) {
        height = IntegerRecord(info.pointSize());
    } else if (object.scaleMode == SCALE_PIXELS) {
        height = IntegerRecord(pixels);
    } else {
        double x = 1, y = 1;
        object.GetScaleFactors(x, y, false);
        // The reverse of the set: in a mode of 16 pixels per unit a 24-pixel font reads as 1.5,
        // and setting 1.5 gives 24 pixels again.
        height = FloatRecord(pixels / y);
    }
    int style = (font.bold() ? FONT_BOLD : 0) | (font.italic() ? FONT_ITALIC : 0) |
                (font.underline() ? FONT_UNDERLINE : 0) | (font.strikeOut() ? FONT_STRIKE_OUT : 0);
    std::string charset;
    // The number is the one kept on the object, not asked of the QFont. A number missing from the
    // table gives an empty name.
    for (const Charset& c : CHARSETS)
        if (c.number == object.fontCharset) charset = AplOfUnicode(QString::fromLatin1(c.name));
    return WriteRecord(NestedRecord({CharRecord(family), height, IntegerRecord(style), CharRecord(charset)}), area,
                       size);
}

// The "font" set: a name alone, or up to four items applied in order.
int set_font(QwiObj& object, QWidget& widget, const uint8_t* value) {
    if (!value) return DOMAIN;
    uint32_t word = 0;
    // The word at byte 8 tells the kind of value: a character vector is taken as the family name
    // alone, a nested vector as the list of items.
    std::memcpy(&word, value + 8, sizeof word);
    std::vector<const uint8_t*> items;
    if (word == CHAR_VECTOR_WORD) {
        items.push_back(value);
    } else if (word == NESTED_VECTOR_WORD) {
        items = ItemsOf(value);
        if (items.size() > FONT_ITEMS) return LENGTH;
    } else {
        return DOMAIN;
    }
    QFont font = widget.font();
    int rc = OK;
    for (size_t i = 0; i < items.size() && rc == OK; ++i) {
        const uint8_t* item = items[i];
        uint32_t count = 0;
        std::memcpy(&count, item + 12, sizeof count);
        // An empty item leaves its part of the font as it is, so a caller can change the style and
        // skip the name and height. The word at 12 counts as a length only if byte 10 or 11 is
        // nonzero; a scalar has both zero and is never taken as empty.
        bool empty = (item[10] != 0 || item[11] != 0) && count == 0;
        if (empty) continue;
        switch (i) {
            case 0: {
                char name[FONT_NAME_LIMIT + 1];
                if ((rc = ArrayToAnsiString(item, name, FONT_NAME_LIMIT)) != OK) break;
                QString family = QString::fromLatin1(name);
                for (const char* alias : UPRIGHT_ALIASES)
                    if (family == QLatin1String(alias)) family = QString::fromLatin1(UPRIGHT_FONT);
                if (!family.isEmpty()) font.setFamily(family);
                break;
            }
            case 1: {
                double n = 0;
                if ((rc = GetArrayFloat(item, &n, 0)) != OK) break;
                if (object.scaleMode == SCALE_POINTS) {
                    // The height is cut to a whole number, and zero or less is ignored without an
                    // error: 10.9 sets 10 points, 0.5 changes nothing.
                    if (std::trunc(n) > 0) font.setPointSize(int(std::trunc(n)));
                } else {
                    double x = 1, y = 1;
                    object.GetScaleFactors(x, y, false);
                    // The sign is dropped, so -12 and 12 mean the same height. In a mode of 16
                    // pixels per unit, 1.3 gives 20.8 and is cut to 20.
                    int pixels = int(std::trunc(std::fabs(n) * y));
                    if (pixels > 0) font.setPixelSize(pixels);
                }
                break;
            }
            case 2: {
                int32_t style = 0;
                if ((rc = GetArraySingleInteger(item, &style)) != OK) break;
                // All four attributes are written from the number, so a bit left out switches its
                // attribute off.
                font.setBold(style & FONT_BOLD);
                font.setItalic(style & FONT_ITALIC);
                font.setUnderline(style & FONT_UNDERLINE);
                font.setStrikeOut(style & FONT_STRIKE_OUT);
                break;
            }
            default: {
                char text[FONT_NAME_LIMIT + 1];
                if ((rc = ArrayToAnsiString(item, text, FONT_NAME_LIMIT)) != OK) break;
                // The first letter is enough and its case does not matter: "T" or "turkish" gives
                // 162. An empty text or an unknown letter keeps the number the object has.
                char first = char(std::tolower(uint8_t(text[0])));
                for (const Charset& c : CHARSETS)
                    if (first != 0 && c.name[0] == first) object.fontCharset = c.number;
                break;
            }
        }
        // Each item applied stays applied, also when a later one fails.
        widget.setFont(font);
    }
    return rc;
}

}  // namespace

namespace {

// The scale factors of every scale mode, a row (y, x) per mode.
int units_result(QwiObj& object, uint8_t* area, uint32_t size) {
    std::vector<double> rows;
    // GetScaleFactors reads the mode from the object, so each mode is put there in turn and the
    // object's own is restored before the result is written.
    int kept = object.scaleMode;
    for (int mode = 1; mode <= SCALE_MODES; ++mode) {
        object.scaleMode = mode;
        double x = 1, y = 1;
        object.GetScaleFactors(x, y, false);
        rows.push_back(y);
        rows.push_back(x);
    }
    object.scaleMode = kept;
    return WriteRecord(FloatMatrixRecord(rows, SCALE_MODES, 2), area, size);
}

// "properties" (with the user properties) or "methods": the names the
// object's class lists.
int member_names(QwiObj& object, int member, uint8_t* area, uint32_t size) {
    // Describe fills in what the class lists. Ids below FIRST_METHOD_ID are properties and the
    // rest methods, so one table serves both lists, and method names get a capital first letter.
    PropertyFlags flags;
    object.Describe(flags);
    bool methods = member == MEMBER_METHODS;
    std::vector<Record> names =
        marked_members(flags, methods ? FIRST_METHOD_ID : 0, methods ? MEMBER_COUNT : FIRST_METHOD_ID, methods);
    if (!methods) {
        // The lock is held just while the names are copied; it is released before they are sorted
        // and written.
        QwiObj::UserPropertyStore store = object.LockUserProperties();
        for (const UserProperty& p : *store.list) names.push_back(CharRecord(p.name));
    }
    return sorted_names(std::move(names), area, size);
}

int event_names(QwiObj& object, int, uint8_t* area, uint32_t size) {
    PropertyFlags flags;
    object.Describe(flags);
    std::vector<Record> names;
    for (int id = 0; id < EVENT_COUNT; ++id)
        if (flags.events[size_t(id)])
            if (const char* event = kovawin::EventIdToName(id)) names.push_back(table_name(event));
    return sorted_names(std::move(names), area, size);
}

int set_name(QwiObj& object, const uint8_t* value) {
    // The System object and the interpreter's own objects cannot be renamed, since they are
    // recognised by their names.
    if (object.classId == CLASS_SYSTEM || IsInterpreterObjectName(object.name)) return DOMAIN;
    char buffer[OBJECT_NAME_LIMIT + 1];
    if (int rc = ArrayToRawString(value, buffer, OBJECT_NAME_LIMIT)) return rc;
    // Taken after the conversion has succeeded: a bad value changes nothing, and the lock covers
    // the assignment alone.
    std::lock_guard guard(object.System()->lock);
    object.name = buffer;
    return OK;
}

int set_colour(QwiObj& object, const uint8_t* value) {
    // A null value is accepted and changes nothing, unlike in most setters here, which answer
    // DOMAIN.
    if (!value) return OK;
    int32_t first = 0, second = 0;
    if (int rc = ParseColourPair(value, first, second)) return rc;
    auto store = [&object](int32_t given, int32_t& field) {
        if (given == COLOUR_NOT_GIVEN) return;
        // An object without a parent has nothing to inherit from, so COLOUR_PARENT is stored as
        // COLOUR_DEFAULT.
        field = given == COLOUR_PARENT && !object.parent ? COLOUR_DEFAULT : given;
    };
    store(first, object.foreColour);
    store(second, object.backColour);
    return OK;
}

// "trigger": raises the named event.
int trigger_named(QwiObj& object, const uint8_t* value) {
    char buffer[EVENT_NAME_LIMIT + 1];
    if (int rc = ArrayToRawString(value, buffer, EVENT_NAME_LIMIT)) return rc;
    std::string event = buffer;
    for (char& c : event) {
        // The high bit is dropped before the case is folded: 0xC1 becomes 0x41, which is 'A', and
        // then 'a'. In the other order such a letter would stay a capital.
        c = char(uint8_t(c) & 0x7F);
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    int id = object.EventNameToId(event);
    if (id == NO_EVENT) return DOMAIN;
    // The outcome is OK whether or not a handler is set for the event; an unknown name is the
    // error.
    object.Trigger(id);
    return OK;
}

}  // namespace

const QwiMemberTable& QwiObj::Members() {
    using M = QwiObj;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        nullptr,
        {
            {MEMBER_DATA, MemberType::Any,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 if (!o.hasData) return NO_VALUE;
                 if (o.data.size() >= size) return o.TooLarge(o.data.size());
                 std::memcpy(area, o.data.data(), o.data.size());
                 return OK;
             },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 o.data = CopyRecord(value);
                 o.hasData = true;
                 return OK;
             }},
            {.id = MEMBER_COLOUR,
             .type = MemberType::Integer,
             .get = [](M& o, int, uint8_t* area, uint32_t) { return MakeIntegerPair(area, o.foreColour, o.backColour); },
             .set = [](M& o, int, const uint8_t* value) { return set_colour(o, value); },
             .show = MemberShow::Hidden},
            {MEMBER_NAME, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return text_result(o.name, area, size); },
             [](M& o, int, const uint8_t* value) { return set_name(o, value); }},
            {.id = MEMBER_SCALE,
             .type = MemberType::Integer,
             .get = IntegerGetter<M>([](M& o) { return o.scaleMode; }),
             .set =
                 IntegerSetter<M>([](M& o, int32_t mode) {
                     if (mode < 1 || mode > SCALE_MODES) return DOMAIN;
                     o.scaleMode = mode;
                     return OK;
                 }),
             .show = MemberShow::Hidden},
            {.id = MEMBER_FONT,
             .type = MemberType::Nested,
             .get =
                 [](M& o, int, uint8_t* area, uint32_t size) {
                     QWidget* widget = o.FontWidget();
                     return widget ? font_result(o, *widget, area, size) : DOMAIN;
                 },
             .set =
                 [](M& o, int, const uint8_t* value) {
                     QWidget* widget = o.FontWidget();
                     return widget ? set_font(o, *widget, value) : DOMAIN;
                 },
             .show = MemberShow::Hidden},
            {MEMBER_TIE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.tie; }),
             IntegerSetter<M>([](M& o, int32_t n) { o.tie = n; })},
            {MEMBER_CLASS, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return MakeCharVectorFromAnsi(area, o.className, size); }},
            {MEMBER_SELF, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return text_result(o.GetFullName(), area, size); }},
            {MEMBER_OPENED, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.opened; }),
             BooleanSetter<M>([](M& o, bool on) {
                 if (on) o.Open();
                 else if (o.opened) o.Close(true);
             })},
            {.id = MEMBER_AQUAADJUST,
             .type = MemberType::Boolean,
             .get = BooleanGetter<M>([](M& o) { return o.aquaAdjust; }),
             .set =
                 BooleanSetter<M>([](M& o, bool on) { o.aquaAdjust = on; }),
             .show = MemberShow::Hidden},
            {.id = MEMBER_UNITS,
             .type = MemberType::Number,
             .get = [](M& o, int, uint8_t* area, uint32_t size) { return units_result(o, area, size); },
             .show = MemberShow::Hidden},
            {MEMBER_CHILDREN, MemberType::Nested,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 std::vector<Record> names;
                 // Children are listed by full name in the order of the sibling links, not sorted.
                 for (QwiObj* c = o.firstChild; c; c = c->nextSibling) names.push_back(CharRecord(c->GetFullName()));
                 if (names.empty()) return MakeCharVector(area, "", size);
                 return WriteRecord(NestedRecord(names), area, size);
             }},
            {MEMBER_PROPERTIES, MemberType::Nested, &member_names},
            {MEMBER_METHODS, MemberType::Nested, &member_names},
            {MEMBER_EVENTS, MemberType::Nested, &event_names},
            {.id = MEMBER_STATE,
             .type = MemberType::Nested,
             .get = [](M& o, int, uint8_t* area, uint32_t size) { return o.StateResult(area, size); },
             .show = MemberShow::Hidden},
            {MEMBER_NEW},
            {MEMBER_SET},
            {MEMBER_CREATE},
            {.id = MEMBER_CLICK,
             .get =
                 ActionGetter<M>([](M& o) { o.Trigger(EVENT_CLICK); }),
             .show = MemberShow::Hidden},
            {.id = MEMBER_RESIZE,
             .get =
                 ActionGetter<M>([](M& o) { o.Trigger(EVENT_RESIZE); }),
             .show = MemberShow::Hidden},
            {MEMBER_SEND, MemberType::Any,
             ActionGetter<M>([](M& o) { o.Trigger(EVENT_SEND); })},
            {MEMBER_CLOSE, MemberType::Any,
             ActionGetter<M>([](M& o) {
                 // FireEvent answers 1 when no handler is set, and then the object closes at once.
                 // With a handler the event is queued and the object stays open, so the handler
                 // can decide.
                 if (o.opened && o.FireEvent(EVENT_CLOSE) == 1) o.Close(true);
             }),
             BooleanSetter<M>([](M& o, bool now) {
                 // Closing an object that is not open succeeds and raises nothing. A true value
                 // closes without raising the Close event; false asks first, as the plain action
                 // does.
                 if (!o.opened) return OK;
                 if (now || o.FireEvent(EVENT_CLOSE) == 1) o.Close(true);
                 return OK;
             })},
            {MEMBER_OPEN, MemberType::Any,
             ActionGetter<M>([](M& o) { o.Open(); })},
            {MEMBER_DELETE, MemberType::Any,
             ActionGetter<M>([](M& o) { o.Destroy(); })},
            {MEMBER_TRIGGER, MemberType::Any, nullptr,
             [](M& o, int, const uint8_t* value) { return trigger_named(o, value); }},
            // The drawing members answer for the objects with a drawing
            // list; the classes that have one list them.
            {.id = MEMBER_DRAW, .get = &GetDrawMember, .set = &SetDrawMember, .show = MemberShow::Hidden},
            {.id = MEMBER_AUTODRAW, .get = &GetDrawMember, .set = &SetDrawMember, .show = MemberShow::Hidden},
        },
        {EVENT_CLOSE, EVENT_SEND, EVENT_OPEN, EVENT_DESTROY});
    return table;
}

int QwiObj::GetProperty(int member, uint8_t* area, uint32_t size) {
    return ClassMembers().Get(*this, member, area, size);
}

int QwiObj::SetProperty(int member, const uint8_t* value) { return ClassMembers().Set(*this, member, value); }

void QwiObj::Describe(PropertyFlags& flags) const { ClassMembers().Describe(flags); }

int QwiObj::EventNameToId(const std::string& event) const { return kovawin::EventNameToId(event); }

std::string QwiObj::EventIdToName(int id) const {
    const char* event = kovawin::EventIdToName(id);
    return event ? event : "";
}

int QwiObj::StateResult(uint8_t* area, uint32_t size) {
    std::vector<Record> cells;
    std::array<bool, PROPERTY_FLAG_COUNT> seen{};
    // One scratch area of the caller's size serves all the members in turn, since no single value
    // could fit the answer if it were larger.
    Record value(size);
    for (const GuiName& row : GuiMemberTable()) {
        // Takes the members whose flag says they were set, once per id. The bound comes first
        // because the flags cover fewer ids than the table may hold.
        if (row.id >= PROPERTY_FLAG_COUNT || seen[size_t(row.id)] || !setFlags[size_t(row.id)]) continue;
        seen[size_t(row.id)] = true;
        if (int rc = GetProperty(row.id, value.data(), size)) return rc;
        uint32_t bytes = 0;
        // The word at byte 4 of a record is its length in bytes; just that much of the scratch
        // area belongs to the value.
        std::memcpy(&bytes, value.data() + 4, sizeof bytes);
        cells.push_back(table_name(row.name));
        cells.emplace_back(value.begin(), value.begin() + bytes);
    }
    {
        // The lock is taken for the handlers alone, after the member getters have run without it.
        std::lock_guard guard(System()->lock);
        for (EventHandler* h = handlers; h; h = h->next) {
            cells.push_back(table_name(EventIdToName(h->eventId).c_str()));
            cells.push_back(CharRecord(h->text));
        }
    }
    // The cells are name and value pairs, so the rows are half their count: three set members and
    // one handler make 8 cells and a matrix of 4 by 2.
    Record record = NestedMatrixRecord(cells, uint32_t(cells.size() / 2), 2);
    if (record.size() > size) return TOO_SMALL;
    return WriteRecord(record, area, size);
}

void QwiObj::Close(bool now) {
    // Without now this merely raises the Close event and the object stays open. With it the object
    // closes without raising that event.
    if (!now) {
        FireEvent(EVENT_CLOSE);
        return;
    }
    opened = false;
    if (showable && control) control->setVisible(false);
    setFlags[MEMBER_OPENED] = 1;
}

// Tears down the object and all below it, then deletes it, so no caller may touch the object
// afterwards. The System object is the exception: it is emptied and lives on.
void QwiObj::Destroy() {
    QwiSystem* system = System();
    if (classId != CLASS_SYSTEM) {
        Close(true);
        // Raised while the handlers are still attached. The queued event holds a use of its
        // handler, which therefore outlives its removal from the list below.
        FireEvent(EVENT_DESTROY);
    }
    while (firstChild) firstChild->Destroy();
    {
        std::lock_guard guard(system->lock);
        while (EventHandler* h = handlers) {
            handlers = h->next;
            h->next = nullptr;
            // A queued event or a reference may keep the handler after the object is gone, so its
            // pointers back are cleared first.
            h->owner = nullptr;
            h->object = nullptr;
            system->ReleaseHandler(h);
        }
        // The System object must keep no pointer to an object about to be deleted; the request
        // target follows below.
        if (system->currentEventObject == this) system->currentEventObject = nullptr;
        if (system->pendingOpen == this) system->pendingOpen = nullptr;
    }
    if (classId == CLASS_SYSTEM) {
        data.clear();
        hasData = false;
        std::lock_guard guard(system->lock);
        userProperties.clear();
        return;
    }
    {
        std::lock_guard guard(system->lock);
        // The link is the address of the pointer that leads to this object, so the first child and
        // a later one are unlinked by the same assignment.
        for (QwiObj** link = &parent->firstChild; *link; link = &(*link)->nextSibling)
            if (*link == this) {
                *link = nextSibling;
                break;
            }
        if (system->requestTarget == this) system->requestTarget = nullptr;
    }
    if (control) {
        // The control lives on until the event loop deletes it, so its signals are cut first and
        // cannot reach the object deleted below.
        QObject::disconnect(control, nullptr, nullptr, nullptr);
        control->hide();
        // Deletion is put off because this may be running inside one of the control's own signal
        // handlers.
        control->deleteLater();
        control = nullptr;
    }
    // An object is owned by its parent's list of children, which it has
    // just left under the lock: nothing else holds it, so it goes here.
    delete this;
}

int QwiObj::SetEventHandler(int eventId, const uint8_t* value) {
    if (!value) return DOMAIN;
    uint32_t type_word = 0;
    std::memcpy(&type_word, value + 8, sizeof type_word);
    if (type_word != CHAR_VECTOR_WORD && type_word != 11) return DOMAIN;
    // A value of type word 11 counts as one character; the length of a vector is read from byte
    // 12.
    uint32_t length = type_word == 11 ? 1 : 0;
    if (type_word == CHAR_VECTOR_WORD) std::memcpy(&length, value + 12, sizeof length);
    std::vector<char> text(size_t(length) + 1);
    if (int rc = ArrayToRawString(value, text.data(), length)) return rc;
    auto* record = new (std::nothrow) EventHandler;
    if (!record) return NO_MEMORY;
    // The old handler goes once the new text has been converted and the record allocated, so a
    // failed set leaves the old one in force.
    RemoveEventHandler(eventId);
    record->eventId = eventId;
    // A window owns its own handlers; for other objects the owner is the parent, while object
    // names the one the event belongs to.
    record->owner = classId == CLASS_WINDOW ? this : parent;
    record->object = this;
    record->text.assign(text.data(), length);
    record->next = handlers;
    std::lock_guard guard(System()->lock);
    handlers = record;
    return OK;
}

// Drops the list's hold on the handler. Events already queued with it keep theirs and can still be
// delivered.
void QwiObj::RemoveEventHandler(int eventId) {
    QwiSystem* system = System();
    std::lock_guard guard(system->lock);
    for (EventHandler** link = &handlers; *link; link = &(*link)->next) {
        EventHandler* h = *link;
        if (h->eventId != eventId) continue;
        *link = h->next;
        h->next = nullptr;
        h->owner = nullptr;
        h->object = nullptr;
        system->ReleaseHandler(h);
        return;
    }
}

// An event without a handler and one with an empty text both read as an empty vector.
int QwiObj::GetEventHandler(int eventId, uint8_t* area, uint32_t size) {
    std::lock_guard guard(System()->lock);
    for (EventHandler* h = handlers; h; h = h->next)
        if (h->eventId == eventId) return MakeCharVector(area, h->text.c_str(), size);
    return MakeCharVector(area, "", size);
}

// Takes no lock itself, so the caller must hold the system lock while it uses the result, as
// FireEvent does. A handler with an empty text counts as none.
EventHandler* QwiObj::FindEventHandler(int eventId) {
    for (EventHandler* h = handlers; h; h = h->next)
        if (h->eventId == eventId) return h->text.empty() ? nullptr : h;
    return nullptr;
}

// Answers 1 when nothing handles the event and 3 when it was queued; the handler does not run
// here. The lock is held across search and queueing, so the handler cannot be removed in between.
int QwiObj::FireEvent(int eventId, int a1, int a2, int a3, int a4) {
    QwiSystem* system = System();
    std::lock_guard guard(system->lock);
    EventHandler* handler = FindEventHandler(eventId);
    if (!handler) return 1;
    system->QueueEvent(eventId, tie, {a1, a2, a3, a4}, handler);
    return 3;
}

void QwiObj::ControlClick() {
    // The window's click is queued first, so its handler comes before that of the object clicked.
    if (window) window->FireEvent(EVENT_CLICK);
    FireEvent(EVENT_CLICK);
}

// The System object.

QwiSystem::QwiSystem(APLTask* owner) : QwiObj(owner, nullptr) {
    classId = CLASS_SYSTEM;
    name = SYSTEM_OBJECT_NAME;
    className = "System";
}

QwiSystem::~QwiSystem() {
    // Queued events release their handlers before the references release theirs.
    ClearEventQueue();
    std::lock_guard guard(lock);
    for (auto& [number, handler] : references) ReleaseHandler(handler);
    references.clear();
}

// The System object cannot be closed; both forms do nothing.
void QwiSystem::Close(bool) {}

void QwiSystem::QueueEvent(int eventId, int objectTie, const std::array<int32_t, 4>& args, EventHandler* handler) {
    // FireEvent already holds this lock on the same thread, so the mutex has to be a recursive
    // one.
    std::lock_guard guard(lock);
    int slot = eventHead + eventCount;
    if (slot >= EVENT_QUEUE_SIZE) slot -= EVENT_QUEUE_SIZE;
    // When the ring is full the oldest event is dropped. With 4 slots, head 3 and count 4, the
    // slot is 7 - 4 = 3, the oldest one itself: its handler is released, the count returns to 4
    // and the head moves to 0.
    if (++eventCount > EVENT_QUEUE_SIZE) {
        QueuedEvent& oldest = events[size_t(slot)];
        ReleaseHandler(oldest.handler);
        oldest.data.clear();
        --eventCount;
        eventHead = eventHead + 1 == EVENT_QUEUE_SIZE ? 0 : eventHead + 1;
    }
    QueuedEvent& e = events[size_t(slot)];
    QPoint cursor = QCursor::pos();
    e.objectTie = objectTie;
    e.eventId = eventId;
    e.time = QTime::currentTime().msecsSinceStartOfDay();
    e.cursorY = cursor.y();
    e.cursorX = cursor.x();
    e.eventArgs = args;
    e.handler = handler;
    e.data.clear();
    // The waiting event holds its own use of the handler, so replacing or removing the handler
    // does not leave the queue with a dead pointer.
    ++handler->useCount;
    queued.notify_all();
}

// The block goes to the newest event, so it must be called right after the event was queued, when
// FireEvent answered 3. With an empty queue, or an event that already has data, the block is
// refused.
int QwiSystem::AttachEventData(std::vector<uint8_t> block) {
    std::lock_guard guard(lock);
    if (eventCount == 0) return NO_MEMORY;
    int newest = eventHead + eventCount - 1;
    if (newest >= EVENT_QUEUE_SIZE) newest -= EVENT_QUEUE_SIZE;
    QueuedEvent& e = events[size_t(newest)];
    if (!e.data.empty()) return NO_MEMORY;
    e.data = std::move(block);
    return OK;
}

void QwiSystem::ClearEventQueue() {
    std::lock_guard guard(lock);
    // Walks from the head for as many slots as are in use, wrapping at the end, and releases each
    // handler before its slot is overwritten.
    for (int i = 0, at = eventHead; i < eventCount; ++i, at = at + 1 == EVENT_QUEUE_SIZE ? 0 : at + 1) {
        ReleaseHandler(events[size_t(at)].handler);
        events[size_t(at)] = QueuedEvent{};
    }
    currentEvent = QueuedEvent{};
    eventHead = 0;
    eventCount = 0;
    currentEventObject = nullptr;
    pendingOpen = nullptr;
    modalWindow = nullptr;
}

void QwiSystem::Reset() {
    // For the System object this deletes the children and handlers but not the object itself, so
    // the members below can still be reset.
    Destroy();
    ClearEventQueue();
    tie = 0;
    data.clear();
    hasData = false;
    scaleMode = SCALE_CHARACTERS;
    foreColour = backColour = COLOUR_PARENT;
    aquaAdjust = false;
    setFlags.fill(0);
}

// The list of handlers, the queue and the references all give up their hold through here, and the
// last one to do so deletes the handler. Callers must not use the pointer afterwards.
void QwiSystem::ReleaseHandler(EventHandler* handler) {
    if (!handler) return;
    std::lock_guard guard(lock);
    if (--handler->useCount <= 0) delete handler;
}

// Adds no use of its own although DropReference releases one, so the reference takes over a use
// that the caller already holds.
int32_t QwiSystem::GiveReference(EventHandler* handler) {
    std::lock_guard guard(lock);
    int32_t number = nextReference;
    // After the largest number the count starts again at 1, which avoids overflow and skips zero
    // and the negative numbers.
    nextReference = nextReference == INT32_MAX ? 1 : nextReference + 1;
    references[number] = handler;
    return number;
}

// The pointer returned carries no new use: it is good while the reference stands and may be gone
// after DropReference.
EventHandler* QwiSystem::FindReference(int32_t reference) {
    std::lock_guard guard(lock);
    auto it = references.find(reference);
    return it == references.end() ? nullptr : it->second;
}

void QwiSystem::DropReference(int32_t reference) {
    std::lock_guard guard(lock);
    auto it = references.find(reference);
    // An unknown or already dropped number is ignored, so dropping twice does not release the
    // handler twice.
    if (it == references.end()) return;
    ReleaseHandler(it->second);
    references.erase(it);
}
