// The GUI classes' member tables: what "properties", "methods" and
// "events" answer for each class against the members its description
// lists, every listed member answered by the table (no "not a member"
// domain error) with a value of the type the table gives, and the rules by
// which a class's table lays its entries over its base's.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi.h"
#include "frontend/guisys/qwi_timer.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::Bytes;
using kova_gui_test::apl;
using kova_gui_test::ints;
using kova_gui_test::text;
using kova_gui_test::word;

using namespace kovawin;
using namespace kovawin::gui_ids;

// The code GetProperty and SetProperty return for an id the class's table does not answer, and the
// code a setter returns for a value it cannot take. The refusals a class chooses for itself use
// another number, so the tests can tell the two apart.
constexpr int DOMAIN = 12;

// What every object lists.
const std::vector<std::string> ROOT_MEMBERS = {"data",    "name",   "tie",    "children", "class", "properties",
                                               "methods", "events", "self",   "opened",   "new",   "set",
                                               "close",   "delete", "open",   "send",     "trigger", "create"};
// System is the one row below that is not built on this list; it spells out its own events and
// keeps just onSend from here.
const std::vector<std::string> ROOT_EVENTS = {"onClose", "onSend", "onOpen", "onDestroy"};
// What visible objects and windowed controls add.
const std::vector<std::string> VISIBLE_MEMBERS = {
    "where",     "size",   "extent", "enabled",   "visible",  "caption",       "colour",        "scale",
    "units",     "dragsource", "droptarget", "sourceformats", "targetformats", "anchors", "align", "pointer",
    "aquaadjust", "maxsize", "minsize", "autodraw", "tooltip", "show", "hide", "paint", "click", "resize",
    "screentoclient", "clienttoscreen"};
const std::vector<std::string> VISIBLE_EVENTS = {"onMouseDown", "onMouseUp",   "onMouseMove", "onClick",
                                                 "onDblClick",  "onShow",      "onHide",      "onDragStart",
                                                 "onDragEnd",   "onDragOver",  "onDragDrop",  "onDragEnter",
                                                 "onDragLeave"};
// Kept apart from the visible members because rows such as Line, Label and Chart are visible
// without being windowed, and so build on VISIBLE rather than CONTROL.
const std::vector<std::string> CONTROL_MEMBERS = {"handle", "winptr", "order", "tabstop", "doublebuffered", "focus",
                                                  "draw"};
const std::vector<std::string> CONTROL_EVENTS = {"onKeyDown", "onKeyUp", "onKeyPress", "onFocus", "onUnFocus"};
// Overlaps CONTROL_MEMBERS in handle, winptr, doublebuffered, focus and draw, but has no order or
// tabstop, which is why the Form, Dialog and Document rows add this list to VISIBLE instead of
// starting from CONTROL.
const std::vector<std::string> WINDOW_MEMBERS = {"border", "winptr", "handle", "doublebuffered", "bitmap",
                                                 "menuimagelist", "focus", "wait", "draw"};
// onShow is already among the visible events. The repeat does no harm, since event_ids folds names
// to a set of ids before comparing.
const std::vector<std::string> WINDOW_EVENTS = {"onFocus", "onUnFocus", "onShow", "onPaint",
                                                "onResize", "onMenu", "onMove"};

// Joins two lists without dropping repeats. The left list is taken by value, so the shared
// constants stay unchanged when the rows below chain several additions. It must stand above those
// constants, whose initialisers call it.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Drops every copy of one name, compared letter for letter, and returns the rest in order. A name
// that is not in the list leaves it as it was, so a misspelling here shows up later as a mismatch
// in the class's row.
std::vector<std::string> without(std::vector<std::string> names, const std::string& name) {
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    return names;
}

// A class, the classes of the objects it is made in (a form, "Form.Chart"
// for a chart in a form, none for a top-level object), and the members
// (by any of their names) and events its description lists.
struct ClassCase {
    // Used in two ways by make: "System" selects the fixture's own system object, and the other
    // names are passed as the type text to CreateGuiObject. The first test also prints it in the
    // trace of a failure.
    const char* className;
    // Null for an object made directly under the system. Otherwise the names run from the
    // outermost parent inwards, split at the dots.
    const char* parentClass;
    // Properties and methods mixed in one list, because the test joins the two answers before
    // comparing. Order and repeats do not matter: Button adds "aquaadjust" although CONTROL
    // already holds it through VISIBLE.
    std::vector<std::string> members;
    std::vector<std::string> events;
};

// These lists are built at start-up from the ones above. Objects in one source file are
// initialised in the order they are defined, so moving one of them above a list it uses would read
// a vector that is not yet constructed.
const std::vector<std::string> VISIBLE = ROOT_MEMBERS + VISIBLE_MEMBERS;
const std::vector<std::string> CONTROL = VISIBLE + CONTROL_MEMBERS;
// The base for Line, Rectangle, RoundRect and Arc, which list no caption. Icon and Picture also
// leave out the caption but have no pensize or filled, so they start from VISIBLE themselves.
const std::vector<std::string> SHAPE = without(VISIBLE, "caption") + std::vector<std::string>{"pensize", "filled"};
const std::vector<std::string> VISIBLE_E = ROOT_EVENTS + VISIBLE_EVENTS;
const std::vector<std::string> CONTROL_E = VISIBLE_E + CONTROL_EVENTS;
// Builds on VISIBLE_E rather than CONTROL_E, so the key events are not expected of a Form, a
// Dialog or a Document.
const std::vector<std::string> WINDOW_E = VISIBLE_E + WINDOW_EVENTS;

// The classes whose members come from their tables.
const ClassCase CLASS_CASES[] = {
    {"System", nullptr,
     without(without(without(without(without(ROOT_MEMBERS, "delete"), "open"), "close"), "new"), "create") +
         std::vector<std::string>{"text", "size", "scale", "color", "file", "directory", "action", "picture",
                                  "version", "units", "bitmap", "pointer", "classes", "workarea", "aquaadjust",
                                  "xclasses", "aplkeyboard", "oleclasses", "oledoctypes", "contents", "printers",
                                  "fonts", "taskid", "unicode", "host", "tooltipenabled", "reset", "signal",
                                  "loadpointer"},
     {"onSend", "onSignal", "onAboutMenu", "onPreferencesMenu", "onQuitMenu"}},
    {"Timer", nullptr, ROOT_MEMBERS + std::vector<std::string>{"enabled", "interval"},
     ROOT_EVENTS + std::vector<std::string>{"onTimer"}},
    {"Form", nullptr, VISIBLE + WINDOW_MEMBERS, WINDOW_E},
    {"Dialog", nullptr, VISIBLE + WINDOW_MEMBERS, WINDOW_E},
    {"Document", nullptr,
     VISIBLE + WINDOW_MEMBERS +
         std::vector<std::string>{"text", "seltext", "selection", "canundo", "font", "clear", "copy", "cut", "paste",
                                  "undo"},
     WINDOW_E + std::vector<std::string>{"onChange", "onClick"}},
    {"Line", "Form", SHAPE, VISIBLE_E},
    {"Rectangle", "Form", SHAPE, VISIBLE_E},
    {"RoundRect", "Form", SHAPE + std::vector<std::string>{"rounding"}, VISIBLE_E},
    {"Arc", "Form", SHAPE + std::vector<std::string>{"angle"}, VISIBLE_E},
    {"Icon", "Form", without(VISIBLE, "caption") + std::vector<std::string>{"icon"}, VISIBLE_E},
    {"Bevel", "Form", VISIBLE + std::vector<std::string>{"style"}, VISIBLE_E},
    {"Frame", "Form", CONTROL + std::vector<std::string>{"style", "font"}, CONTROL_E},
    {"Splitter", "Form", VISIBLE + std::vector<std::string>{"style", "limit"},
     VISIBLE_E + std::vector<std::string>{"onChange"}},
    {"Printer", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"caption", "color",  "copies",     "extent",      "font",
                                             "fonts",   "handle", "lineheight", "margin",      "orientation",
                                             "page",    "pitch",  "position",   "printername", "printers",
                                             "scale",   "size",   "units",      "winptr",      "abort",
                                             "draw",    "eject",  "job",        "print",       "setup"},
     ROOT_EVENTS},
    {"Menu", "Form",
     ROOT_MEMBERS + std::vector<std::string>{"caption", "enabled", "group", "imageindex", "imagelist", "menuimagelist",
                                             "order", "separator", "shortcut", "style", "value", "visible", "click",
                                             "popup"},
     ROOT_EVENTS + std::vector<std::string>{"onClick", "onPopup"}},
    {"OpenFile", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"caption", "default", "file", "filter", "filterindex", "style", "show"},
     ROOT_EVENTS},
    {"SaveFile", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"caption", "default", "file", "filter", "filterindex", "style", "show"},
     ROOT_EVENTS},
    {"ChooseDir", nullptr, ROOT_MEMBERS + std::vector<std::string>{"caption", "directory", "show"}, ROOT_EVENTS},
    {"ChooseFont", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"colour", "font", "range", "scale", "style", "show"}, ROOT_EVENTS},
    {"ChooseColor", nullptr, ROOT_MEMBERS + std::vector<std::string>{"colour", "custom", "style", "show"}, ROOT_EVENTS},
    {"MsgBox", nullptr, ROOT_MEMBERS + std::vector<std::string>{"caption", "default", "icon", "style", "text", "show"},
     ROOT_EVENTS},
    {"ImageList", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"handle", "imagealloc", "imagecount", "imagenames", "imagesize",
                                             "maskcolor", "overlays", "style", "addimages"},
     ROOT_EVENTS},
    {"Socket", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"handle", "status", "type", "timeout", "port", "family", "protocol",
                                             "listen", "accept", "receive"},
     ROOT_EVENTS + std::vector<std::string>{"onConnectRequest", "onReceive", "onDisconnect"}},
    {"Sendmail", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"status", "host", "user", "password", "timeout", "attachments", "body",
                                             "from", "to", "cc", "bcc", "replyto", "subject", "serverreply", "port",
                                             "clear", "sendmessage"},
     ROOT_EVENTS},
    {"Getmail", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"size",       "count",        "status",       "host",  "user",
                                             "password",   "timeout",      "deleteonread", "path",  "attachments",
                                             "body",       "html",         "from",         "to",    "cc",
                                             "replyto",    "date",         "header",       "id",    "subject",
                                             "messages",   "serverreply",  "port",         "reset", "getmessage",
                                             "getsummary", "deletemessage"},
     ROOT_EVENTS},
    {"HTTPClient", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"style", "status", "user", "password", "timeout", "header", "serverreply",
                                             "proxy", "referrer", "cookie", "url", "get", "post", "head"},
     ROOT_EVENTS},
    {"Series", "Form.Chart",
     ROOT_MEMBERS + std::vector<std::string>{"enabled",      "visible",     "caption",     "colour",      "type",
                                             "linewidth",    "values",      "xvalues",     "yvalues",     "highvalues",
                                             "lowvalues",    "openvalues",  "closevalues", "marker",      "fillmarker",
                                             "colourmarker", "usealtscale", "linetype",    "fillpattern", "hide",
                                             "show"},
     ROOT_EVENTS},
    {"Tree", "Form",
     CONTROL + std::vector<std::string>{"list", "value", "count", "indent", "style", "searchstring", "labeledithwnd",
                                        "highlightbold", "highlightcut", "highlightdrop", "highlightselect", "font",
                                        "border", "imagelist", "imagelistuser", "insertnodes", "deletenodes",
                                        "findnode", "shownode", "expand", "sortchildren", "ensurevisible", "getinfo",
                                        "setinfo", "hittest", "beginlabeledit", "cancellabeledit"},
     CONTROL_E + std::vector<std::string>{"onSelChange"}},
    {"RichEdit", "Form",
     CONTROL + std::vector<std::string>{"text", "seltext", "selection", "style", "border", "font", "limit", "rtf",
                                        "selrtf", "selcolour", "selfont", "selstyle", "selalign", "selbullet",
                                        "selindents", "seltabs", "canundo", "linecount", "range", "clear", "cut",
                                        "copy", "paste", "undo", "print", "chartoline", "linetochar", "linelength",
                                        "save", "load"},
     CONTROL_E + std::vector<std::string>{"onChange", "onSelChange"}},
    {"Scroll", "Form", CONTROL + std::vector<std::string>{"value", "style"}, CONTROL_E + std::vector<std::string>{"onChange"}},
    {"Spinner", "Form", CONTROL + std::vector<std::string>{"value", "style", "range", "increment", "wrap"},
     CONTROL_E + std::vector<std::string>{"onChange"}},
    {"Trackbar", "Form",
     CONTROL + std::vector<std::string>{"value", "style", "range", "tickinterval", "increment", "ticks", "selection",
                                        "sliderlen", "tickpos", "sliderwhere"},
     CONTROL_E + std::vector<std::string>{"onChange"}},
    {"Progress", "Form", CONTROL + std::vector<std::string>{"value", "style", "range", "increment", "stepit"}, CONTROL_E},
    {"Grid", "Form",
     CONTROL + std::vector<std::string>{"text", "value", "selection", "border", "style", "font", "imagesize",
                                        "activecell", "allowselection", "autoeditstart", "borderstyle", "col",
                                        "colorhead", "colortext", "colorback", "colsize", "cols",
                                        "conversionerrorvalue", "fontstyle", "format", "gridlines", "headcols",
                                        "headrows", "row", "rowsize", "rows", "textalign", "valid", "view",
                                        "firstvisible", "deleterows", "insertrows", "editstart", "deletecols",
                                        "insertcols", "pointtocell"},
     CONTROL_E + std::vector<std::string>{"onSelChange", "onChange", "onScroll", "onColMoved", "onRowMoved"}},
    {"Button", "Form", CONTROL + std::vector<std::string>{"style", "font", "aquaadjust"}, CONTROL_E},
    {"ToolButton", "Form",
     VISIBLE + std::vector<std::string>{"style", "bitmap", "group", "value", "caption", "imagecount", "font"},
     VISIBLE_E},
    {"Label", "Form", VISIBLE + std::vector<std::string>{"font", "style"}, VISIBLE_E},
    {"Check", "Form", CONTROL + std::vector<std::string>{"value", "font", "aquaadjust"}, CONTROL_E},
    {"Radio", "Form", CONTROL + std::vector<std::string>{"value", "font", "aquaadjust", "group"}, CONTROL_E},
    {"Edit", "Form",
     CONTROL + std::vector<std::string>{"text", "seltext", "selection", "style", "border", "canundo", "font", "limit",
                                        "clear", "copy", "cut", "paste", "undo"},
     CONTROL_E + std::vector<std::string>{"onChange", "onLimit"}},
    {"List", "Form", CONTROL + std::vector<std::string>{"list", "value", "style", "border", "font", "firstvisible"},
     CONTROL_E + std::vector<std::string>{"onChange"}},
    {"Combo", "Form",
     CONTROL + std::vector<std::string>{"text", "list", "value", "style", "limit", "font", "selection", "seltext"},
     CONTROL_E + std::vector<std::string>{"onChange"}},
    {"APL", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"wssize", "background", "taskid", "status", "text", "where", "size",
                                             "extent", "scale", "visible", "host", "port", "show", "hide", "execute",
                                             "interrupt", "signal"},
     ROOT_EVENTS + std::vector<std::string>{"onError", "onReady", "onSignal", "onExecute"}},
    // A hosted control: the tests' control plug-in by its ProgID.
    {"Kova.TestControl", "Form",
     CONTROL + std::vector<std::string>{"progid", "valueof", "verbs", "showaboutbox", "showproperties", "doverb"},
     CONTROL_E},
    {"OLEContainer", "Form",
     CONTROL + std::vector<std::string>{"border", "style", "file", "verbs", "autoactivate", "contents", "docstate",
                                        "sizemode", "modified", "progid", "showproperties", "closedocument", "doverb",
                                        "refresh"},
     CONTROL_E + std::vector<std::string>{"onResize"}},
    {"Image", nullptr,
     ROOT_MEMBERS + std::vector<std::string>{"style", "file", "handle", "bitmap", "bitmapsize", "imagesize",
                                             "imageindex", "imagecount", "colorback", "format", "formats", "quality",
                                             "copy", "paste", "draw", "save", "load", "transform", "setopacity",
                                             "overlay"},
     ROOT_EVENTS},
    {"Selector", "Form", CONTROL + std::vector<std::string>{"value", "style", "tabrows", "imagelist", "font"},
     CONTROL_E + std::vector<std::string>{"onChange"}},
    {"Page", "Form.Selector", CONTROL + std::vector<std::string>{"imageindex", "font"}, CONTROL_E},
    {"Picture", "Form",
     without(VISIBLE, "caption") + std::vector<std::string>{"file", "picture", "bitmap", "bitmapsize", "imagesize",
                                                            "style", "border", "refresh", "draw"},
     VISIBLE_E + std::vector<std::string>{"onPaint"}},
    {"Movie", "Form",
     CONTROL + std::vector<std::string>{"file", "playing", "style", "range", "position", "movieref", "volume", "play",
                                        "stop", "rewind", "preview", "poster"},
     CONTROL_E + std::vector<std::string>{"onStop"}},
    {"Chart", "Form",
     VISIBLE + std::vector<std::string>{"border", "style", "update", "font", "picture", "margin", "bitmap", "workarea",
                                        "type", "monochrome", "barwidth", "subtitle", "note", "xscale", "yscale",
                                        "yaltscale", "xmajorticks", "xminorticks", "ymajorticks", "yminorticks",
                                        "yaltmajorticks", "yaltminorticks", "xintercept", "xaltintercept",
                                        "yintercept", "xlabels", "ylabels", "yaltlabels", "xaxislabel", "yaxislabel",
                                        "yaltaxislabel", "colourtitle", "colournote", "colouraxis", "colourgrid",
                                        "colourlegend", "fonttitle", "fontnote", "fontaxis", "fontlegend",
                                        "placetitle", "placenote", "placelegend", "linewidth", "axiswidth",
                                        "gridwidth", "xlogscale", "ylogscale", "yaltlogscale", "svg", "copy",
                                        "print", "draw", "save", "charttopoint", "pointtochart", "chartalttopoint",
                                        "pointtochartalt"},
     VISIBLE_E},
    // The hosted-control members ("progid" to "doverb") are answered by
    // name; the page's own come from the Browser's table.
    {"Browser", "Form",
     CONTROL + std::vector<std::string>{"progid", "valueof", "verbs", "showaboutbox", "showproperties", "doverb",
                                        "text", "contents", "status", "url", "offline", "copy", "stop", "print",
                                        "load", "refresh", "forward", "back"},
     CONTROL_E + std::vector<std::string>{"onError", "onReady"}},
};

// Member or event ids of names, sorted and without repeats.
std::vector<int> member_ids(const std::vector<std::string>& names) {
    // Comparing ids instead of names makes the check independent of spelling, order and repeats:
    // two names that lead to the same id count once.
    std::set<int> ids;
    // Taken by value, since the next line lowers the letters in place and the caller's list is
    // const.
    for (std::string name : names) {
        // Both sides of the comparison pass through here: the rows are mostly lower case, while
        // the table's own answers are capitalised, as in "Close". The cast to uint8_t matters
        // because tolower is undefined for a negative char.
        for (char& c : name) c = char(std::tolower(uint8_t(c)));
        int id = PropertyNameToId(name);
        // An unknown name is reported with its spelling and the loop goes on, so one run shows
        // each bad name in the list. NO_MEMBER still enters the set.
        EXPECT_NE(id, NO_MEMBER) << name;
        ids.insert(id);
    }
    return {ids.begin(), ids.end()};
}

// Same steps as member_ids, against the event names: "onClose" is looked up as "onclose". Members
// and events have separate id ranges with their own "none" value, so the two helpers cannot be
// swapped.
std::vector<int> event_ids(const std::vector<std::string>& names) {
    std::set<int> ids;
    for (std::string name : names) {
        for (char& c : name) c = char(std::tolower(uint8_t(c)));
        int id = EventNameToId(name);
        EXPECT_NE(id, NO_EVENT) << name;
        ids.insert(id);
    }
    return {ids.begin(), ids.end()};
}

// Reads a text record: the word at offset 12 is the number of characters and the characters start
// at offset 16, one byte each. The record passed must be a text, as its type is not checked here.
std::string ansi_of(const uint8_t* record) {
    std::string t(reinterpret_cast<const char*>(record + 16), word(CopyRecord(record), 12));
    // The names come in the APL character set and must be turned to ANSI before they can be looked
    // up or compared with literals. The uint8_t cast keeps codes above 127 from turning negative.
    for (char& c : t) c = char(AplToAnsi(uint8_t(c)));
    return t;
}

// The names of a "properties"/"methods"/"events" answer: a nested vector
// of texts, or an empty text for none.
std::vector<std::string> names_of(const Bytes& r) {
    // Word 8 holds the record's type and word 12 its count. A plain text here stands for "no
    // names", so a count other than zero is reported as a failure.
    if (word(r, 8) == CHAR_VECTOR_WORD) {
        EXPECT_EQ(word(r, 12), 0u);
        return {};
    }
    std::vector<std::string> names;
    // Each item of the nested vector is a text record of its own, so it is copied out through
    // ansi_of; the order of the answer is kept, which the exact comparison of method names relies
    // on.
    for (const uint8_t* item : ItemsOf(r.data())) names.push_back(ansi_of(item));
    return names;
}

// Whether an answer is of the type a table gives.
bool answers_type(const Bytes& r, MemberType type) {
    // The low byte of the type word is enough to tell the kind of data. The higher bits are masked
    // off, so a single value and a vector of the same kind are treated alike.
    uint32_t kind = word(r, 8) & 0xFF;
    // The numeric types widen: a Boolean record passes as Integer, and both pass as Number, so an
    // integer member whose value is 1 may be answered as a Boolean. A Nested member may answer
    // with an empty text, the same form names_of accepts for an empty list.
    switch (type) {
        case MemberType::Any: return true;
        case MemberType::Boolean: return kind == RECORD_BOOL;
        case MemberType::Integer: return kind == RECORD_BOOL || kind == RECORD_INT;
        case MemberType::Number: return kind == RECORD_BOOL || kind == RECORD_INT || kind == RECORD_FLOAT;
        case MemberType::Text: return kind == RECORD_CHAR;
        case MemberType::Nested: return kind == RECORD_NESTED || (kind == RECORD_CHAR && word(r, 12) == 0);
    }
    // Reached just for a value outside the cases above, which then counts as a mismatch.
    return false;
}

// A class made for the tests of the laying rules: it lists a member the
// root hides, removes one, refuses one in a state, replaces a setter and
// keeps the getter, and adds and drops events.
constexpr int REFUSED = 88;

// Not part of CLASS_CASES. The tests that need it create it with new and hand it to
// AdoptGuiObject, then use its public fields to see which routine ran.
class TestObject : public QwiObj {
public:
    explicit TestObject(QwiObj* parent) : QwiObj(nullptr, parent) { className = "Test"; }
    // A function-local static is built once, on the first call. Taking the base table through
    // QwiObj::Members() in the initialiser makes sure the root's table exists before this one is
    // laid over it, whichever is asked for first.
    static const QwiMemberTable& Members() {
        // The arguments are the base table, the entries laid over it, the events added and the
        // events dropped. An entry changes just what it names: a bare id makes the hidden scale
        // listed, the tie entry gives a setter but no getter, and the name entry adds a refusal
        // limited to REFUSE_SET while the object is not opened.
        static const QwiMemberTable table = QwiMemberTable::Of<TestObject>(
            &QwiObj::Members(),
            {
                {MEMBER_SCALE},
                {.id = MEMBER_DELETE, .show = MemberShow::Removed},
                {.id = MEMBER_NAME, .refusal = {[](const QwiObj& o) { return !o.opened; }, REFUSED, REFUSE_SET}},
                {.id = MEMBER_TIE,
                 .set =
                     [](TestObject& t, int, const uint8_t*) {
                         // Counts the call and stores nothing, so a later read of tie still shows
                         // the old value. That lets the test tell this setter from the root's, and
                         // see that the root's getter was kept.
                         ++t.tieSets;
                         return 0;
                     }},
                {.id = MEMBER_CHILDREN, .show = MemberShow::Hidden},
            },
            {EVENT_TIMER}, {EVENT_SEND});
        return table;
    }
    // The virtual way to the static table: code that holds a plain QwiObj pointer, as the tests
    // do, reaches the entries of the real class through it.
    const QwiMemberTable& ClassMembers() const override { return Members(); }

    int tieSets = 0;
    // What the shared setters of one number handed over.
    int32_t number = -1;
    // NO_MEMBER means that no routine has reported an id. Just the integer routine that asks for
    // the id writes it; the Boolean and the even-number routines leave it alone.
    int member = NO_MEMBER;
};

// Each test gets a fresh fixture, and with it a new system object and a new temporary folder.
// Objects made during a test hang below system_ and are ended through its Destroy.
class MemberTablesTest : public ::testing::Test {
protected:
    // If one of the assertions here fails, GoogleTest skips the test's body but still runs
    // TearDown, so TearDown must cope with a half-finished set-up.
    void SetUp() override {
        // Qt needs the application object before a widget is created, so this comes ahead of
        // everything that could make one.
        kovawin_test::application();
        // The tests' control plug-in, registered for the hosted control's row.
        ASSERT_TRUE(folder_.isValid());
        QFile file(folder_.filePath("control.automation"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // TEST_CONTROL_PLUGIN must be a string literal from the build, as it is joined to its
        // neighbours at compile time. Without this entry the "Kova.TestControl" row would have no
        // plug-in registered for its ProgID.
        file.write("progid=Kova.TestControl\nplugin=" TEST_CONTROL_PLUGIN "\n");
        // Closing flushes the text to disk before the path is published, so a reader never finds
        // the file empty.
        file.close();
        qputenv("KOVA_AUTOMATIONPATH", folder_.path().toUtf8());
    }
    // The order matters: the objects are destroyed first, then the deletions they may have posted
    // are carried out, and the variable goes last.
    void TearDown() override {
        system_.Destroy();
        // No event loop runs in these tests, so objects released with deleteLater would stay alive
        // past the test unless their DeferredDelete events are sent by hand.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The variable belongs to the whole process and names a folder that vanishes with the
        // fixture, so it must not be left for later tests.
        qunsetenv("KOVA_AUTOMATIONPATH");
    }

    // Creates the row's object, with its parents where it needs them, and returns it as found by
    // name. A failed creation is reported but does not stop the function, so callers check the
    // pointer for null. They do not delete it.
    QwiObj* make(const ClassCase& c) {
        // There is one system object per fixture, already constructed, so this row tests it
        // directly instead of creating it.
        if (std::string(c.className) == "System") return &system_;
        // The parents ("Form.Chart": a chart in a form) are made one inside
        // the other.
        std::string first = apl("O"), rest;
        // The object's address has two parts: the name at the top level and the dotted path below
        // it. Without a parent that is "O" and an empty path; with one, the outermost parent is
        // "P" and the object moves into the path.
        if (c.parentClass) {
            first = apl("P");
            std::string parents = c.parentClass;
            // For "Form.Chart" the first pass takes characters 0 to 3 and creates a Form at "P";
            // the next starts at 5 and creates a Chart at "P" with path "Q1". Then at is 11, past
            // the length of 10, and the loop ends. For "Form" it ends after one pass.
            for (size_t at = 0, level = 0; at <= parents.size(); ++level) {
                // find returns npos when no dot is left; the minimum turns that into the end of
                // the string, so the last name is taken whole and adding 1 cannot wrap round.
                size_t dot = std::min(parents.find('.', at), parents.size());
                std::string inner = apl("Q" + std::to_string(level));
                // Level 0 is the outermost parent, already addressed by first, so it adds nothing
                // to the path. The separator is put in just from the second path name on.
                if (level > 0) rest += rest.empty() ? inner : apl(".") + inner;
                // Each parent has to exist before the next is created inside it, which is why
                // creation happens within the loop and not after the path is complete.
                EXPECT_EQ(CreateGuiObject(&system_, first, rest, text(parents.substr(at, dot - at)).data()), 0);
                at = dot + 1;
            }
            // With "Form" the path is still empty and becomes "O"; with "Form.Chart" it becomes
            // "Q1.O".
            rest += rest.empty() ? apl("O") : apl(".O");
        }
        EXPECT_EQ(CreateGuiObject(&system_, first, rest, text(c.className).data()), 0) << c.className;
        return FindGuiObject(&system_, first, rest);
    }
    // Reads a member into a fixed 64 KB area and copies out the record alone. On a non-zero code
    // out is left untouched, so a caller that reuses its buffer still sees the earlier value
    // there.
    static int get(QwiObj* o, int member, Bytes* out) {
        Bytes area(65536);
        int rc = o->GetProperty(member, area.data(), uint32_t(area.size()));
        // The word at offset 4 is the record's length in bytes, which cuts off the unused rest of
        // the area.
        if (rc == 0) *out = Bytes(area.begin(), area.begin() + word(area, 4));
        return rc;
    }
    // If the get fails, r stays empty and has no header to read, so an empty list is returned
    // after the failure is noted, and the caller's comparison can go on.
    std::vector<std::string> names(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        return r.empty() ? std::vector<std::string>{} : names_of(r);
    }

    // Declared before system_ and therefore destroyed after it, so the folder outlives the objects
    // that may use the plug-in registered in it.
    QTemporaryDir folder_;
    QwiSystem system_{nullptr};
};

// Works in two steps for each row: what the object says it has must equal the row, and what its
// table lists must be answered by that same table.
TEST_F(MemberTablesTest, EachClassListsItsMembersAndAnswersThem) {
    for (const ClassCase& c : CLASS_CASES) {
        SCOPED_TRACE(c.className);
        QwiObj* object = make(c);
        // Everything below uses the pointer, so a null ends the whole test here and the remaining
        // rows are not run.
        ASSERT_NE(object, nullptr);
        // The row does not say which names are properties and which are methods, so the two
        // answers are joined. A member that moves from one list to the other would not be noticed
        // here.
        std::vector<std::string> listed = names(object, MEMBER_PROPERTIES) + names(object, MEMBER_METHODS);
        EXPECT_EQ(member_ids(listed), member_ids(c.members));
        EXPECT_EQ(event_ids(names(object, MEMBER_EVENTS)), event_ids(c.events));
        const QwiMemberTable& table = object->ClassMembers();
        // Walks the ids rather than the row's names, so the table is checked on its own terms,
        // whatever names its members have.
        for (int id = 0; id < MEMBER_COUNT; ++id) {
            // New, Set and Create are listed but are left out of the check that the table itself
            // has a routine for them.
            if (!table.Listed(id) || id == MEMBER_NEW || id == MEMBER_SET || id == MEMBER_CREATE) continue;
            // One direction is enough: a method may have a setter and no getter, as Trigger does,
            // and a property may be read-only, as Class is.
            EXPECT_TRUE(table.Gets(id) || table.Sets(id)) << "member " << id << " listed but not answered";
            // Properties are read back; methods act, and are left alone.
            if (id >= FIRST_METHOD_ID || !table.Gets(id)) continue;
            Bytes value;
            int rc = get(object, id, &value);
            // A non-zero code brings no record, so there is nothing whose type could be compared;
            // the type check covers the members that answer in the object's present state.
            if (rc != 0) continue;
            EXPECT_TRUE(answers_type(value, table.Type(id))) << "member " << id << " type word " << word(value, 8);
        }
        // The next row uses the names "O" and "P" again, so this row's objects have to go first.
        // The system object itself is kept and reused.
        system_.Destroy();
    }
}

// A class's entries lay over its base's: the timer keeps every member of
// the root, hidden ones included, and what no table answers is a domain
// error for the get and the set.
TEST_F(MemberTablesTest, DerivedTablesKeepTheRootsMembers) {
    // Relies on Timer being the second row. The assertion after it names the mistake if a row is
    // inserted above.
    QwiObj* timer = make(CLASS_CASES[1]);
    ASSERT_STREQ(CLASS_CASES[1].className, "Timer");
    ASSERT_NE(timer, nullptr);
    const QwiMemberTable& table = timer->ClassMembers();
    const QwiMemberTable& root = QwiObj::Members();
    for (int id = 0; id < MEMBER_COUNT; ++id) {
        // Enabled and Interval are the two members the timer adds. For the other ids, both the
        // getter and the listing must match the root exactly, so an entry lost or gained in the
        // laying shows up with its id.
        bool own = id == MEMBER_ENABLED || id == MEMBER_INTERVAL;
        EXPECT_EQ(table.Gets(id), root.Gets(id) || own) << id;
        EXPECT_EQ(table.Listed(id), root.Listed(id) || own) << id;
    }
    EXPECT_FALSE(table.Listed(MEMBER_SCALE));
    Bytes value;
    // Listing and answering are separate: the root hides Scale from the lists yet still has a
    // getter for it, and the timer inherits both facts.
    ASSERT_EQ(get(timer, MEMBER_SCALE, &value), 0) << "answered though not listed";
    // In a single integer the value itself sits at offset 12, the place where a vector or text
    // keeps its count.
    EXPECT_EQ(word(value, 12), uint32_t(SCALE_CHARACTERS));
    // Three ways to have no entry: the "none" id, a real member the timer lacks, and MEMBER_COUNT,
    // one past the last id, which must be turned down rather than used as an index.
    for (int id : {NO_MEMBER, MEMBER_CAPTION, MEMBER_COUNT}) {
        EXPECT_EQ(get(timer, id, &value), DOMAIN) << id;
        EXPECT_EQ(timer->SetProperty(id, IntegerRecord(1).data()), DOMAIN) << id;
    }
    // Having a routine for one direction does not answer the other: Trigger can be set but not
    // read, and Class can be read but not set.
    EXPECT_EQ(get(timer, MEMBER_TRIGGER, &value), DOMAIN) << "a set-only member";
    EXPECT_EQ(timer->SetProperty(MEMBER_CLASS, text("Form").data()), DOMAIN) << "a get-only member";
    // A setter may also turn down a value of the right type. The pair with 250, which is accepted
    // and read back, shows that the sign is what is refused and not the member.
    EXPECT_EQ(timer->SetProperty(MEMBER_INTERVAL, IntegerRecord(-1).data()), DOMAIN);
    EXPECT_EQ(timer->SetProperty(MEMBER_INTERVAL, IntegerRecord(250).data()), 0);
    ASSERT_EQ(get(timer, MEMBER_INTERVAL, &value), 0);
    EXPECT_EQ(word(value, 12), 250u);
}

TEST_F(MemberTablesTest, EntriesListHideRemoveAndRefuseBaseMembers) {
    // Created directly and then given to the system under the name "T". The test does not delete
    // it; TearDown's Destroy ends the system's objects.
    auto* object = new TestObject(&system_);
    object->name = apl("T");
    AdoptGuiObject(&system_, object);
    PropertyFlags flags;
    // Fills one flag per member id and per event id, 1 for listed and 0 for not. The flags reflect
    // listing alone, so Removed and Hidden look the same here and are told apart by the gets
    // further down.
    object->Describe(flags);
    EXPECT_EQ(flags.members[MEMBER_SCALE], 1) << "a hidden root member listed";
    EXPECT_EQ(flags.members[MEMBER_DELETE], 0);
    EXPECT_EQ(flags.members[MEMBER_CHILDREN], 0);
    EXPECT_EQ(flags.members[MEMBER_DATA], 1);
    // The timer event was added and the send event dropped by the last two arguments of the table;
    // the close event is named in neither and so comes through from the root.
    EXPECT_EQ(flags.events[EVENT_TIMER], 1);
    EXPECT_EQ(flags.events[EVENT_SEND], 0);
    EXPECT_EQ(flags.events[EVENT_CLOSE], 1);

    Bytes value;
    // Removed takes the routines away as well as the listing, while Hidden takes the listing
    // alone, so Children still answers.
    EXPECT_EQ(get(object, MEMBER_DELETE, &value), DOMAIN) << "a removed member is unknown";
    EXPECT_EQ(get(object, MEMBER_CHILDREN, &value), 0) << "a hidden member is still answered";
    // The object was never opened, so the entry's condition holds and the set returns the class's
    // own code, 88, instead of the domain error.
    EXPECT_EQ(object->SetProperty(MEMBER_NAME, text("U").data()), REFUSED) << "refused while not opened";
    EXPECT_EQ(get(object, MEMBER_NAME, &value), 0) << "the refusal is the set's only";
    // Sets the flag directly instead of opening the object, which is enough because the refusal
    // looks at nothing else. The set that follows then reaches the setter inherited from the root.
    object->opened = true;
    EXPECT_EQ(object->SetProperty(MEMBER_NAME, text("U").data()), 0);
    // Writes the field itself, past the setter, so that 7 is known to be there. The set with 9 is
    // then counted but not stored, and the get must still give 7.
    object->tie = 7;
    EXPECT_EQ(object->SetProperty(MEMBER_TIE, IntegerRecord(9).data()), 0);
    EXPECT_EQ(object->tieSets, 1) << "the class's setter";
    ASSERT_EQ(get(object, MEMBER_TIE, &value), 0);
    EXPECT_EQ(word(value, 12), 7u) << "the root's getter";
    // Compares spelling and order, not ids as the first test does: the names come capitalised and
    // in alphabetical order, and Delete is missing because its entry removes it. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(names(object, MEMBER_METHODS), (std::vector<std::string>{"Close", "Create", "New", "Open", "Send",
                                                                       "Set", "Trigger"}));
}

// The shared setters of one number: any value but one integer (for the
// Boolean one, one 0 or 1) is refused as a domain error before the class's
// routine runs; the routine gets the member id when it asks for it, and
// its own refusal is the set's answer.
TEST_F(MemberTablesTest, OneNumberSettersReadTheValueOrRefuseIt) {
    auto* object = new TestObject(&system_);
    object->name = apl("T");
    AdoptGuiObject(&system_, object);
    // A routine that returns nothing cannot refuse, so the wrapper answers 0 once the value has
    // been read. This one asks for the member id, which allows one routine to serve several
    // members.
    const auto set_integer = IntegerSetter<TestObject>([](TestObject& t, int member, int32_t n) {
        t.number = n;
        t.member = member;
    });
    // The bool is stored as 0 or 1 in the same field the integer routine uses, which lets the loop
    // below compare the two results.
    const auto set_boolean = BooleanSetter<TestObject>([](TestObject& t, bool on) { t.number = on; });
    // Returns a code of its own, which the wrapper has to pass on. Both return statements must
    // give an int, since the lambda's type is deduced from them.
    const auto set_even = IntegerSetter<TestObject>([](TestObject& t, int32_t n) {
        if (n % 2) return REFUSED;
        t.number = n;
        return 0;
    });
    struct Case {
        const char* what;
        Bytes value;
        // Whether the integer setter and the Boolean setter should accept the value. What the
        // second accepts, the first accepts too: 6 passes just the first, while 1 and the float
        // 0.0 pass both.
        bool integer, boolean;
    };
    const Case cases[] = {
        {"an integer", IntegerRecord(6), true, false},
        {"a one", IntegerRecord(1), true, true},
        {"a whole float", FloatRecord(0.0), true, true},
        {"a one-item vector", ints({4}), true, false},
        {"a fraction", FloatRecord(1.5), false, false},
        {"two numbers", ints({0, 1}), false, false},
        {"an empty vector", ints({}), false, false},
        {"a character", text("1"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both fields are set back to values no accepted case produces, so a routine that did not
        // run cannot be mistaken for one that did because of the case before.
        object->number = -1;
        object->member = NO_MEMBER;
        EXPECT_EQ(set_integer(*object, MEMBER_TIE, c.value.data()), c.integer ? 0 : DOMAIN);
        EXPECT_EQ(object->member, c.integer ? MEMBER_TIE : NO_MEMBER) << "the routine runs only on a number";
        // Keeps what the integer routine stored, because the field is cleared again before the
        // Boolean setter uses it.
        int32_t read = object->number;
        object->number = -1;
        EXPECT_EQ(set_boolean(*object, MEMBER_TIE, c.value.data()), c.boolean ? 0 : DOMAIN);
        // For the float 0.0 both setters must store 0. For 6 the integer setter stored 6, but the
        // Boolean one refuses, so the field must still be -1.
        EXPECT_EQ(object->number, c.boolean ? read : -1);
    }
    // A null pointer takes the same path as an unusable value: the wrappers must notice it before
    // reading a record header.
    EXPECT_EQ(set_integer(*object, MEMBER_TIE, nullptr), DOMAIN) << "an absent value";
    EXPECT_EQ(set_boolean(*object, MEMBER_TIE, nullptr), DOMAIN) << "an absent value";
    object->number = -1;
    // 3 is a sound integer, so the wrapper hands it on and the routine's 88 comes back, not 12.
    // The field stays at -1 because the routine returns before storing; 4 then goes through and is
    // kept.
    EXPECT_EQ(set_even(*object, MEMBER_TIE, IntegerRecord(3).data()), REFUSED);
    EXPECT_EQ(object->number, -1);
    EXPECT_EQ(set_even(*object, MEMBER_TIE, IntegerRecord(4).data()), 0);
    EXPECT_EQ(object->number, 4);
}

}  // namespace
