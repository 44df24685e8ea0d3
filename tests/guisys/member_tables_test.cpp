// The GUI classes' member tables: what "properties", "methods" and
// "events" answer for each class against the members its description
// lists, every listed member answered by the table (no "not a member"
// domain error) with a value of the type the table gives, and the rules by
// which a class's table lays its entries over its base's.
#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/message_format.h"
#include "frontend/core/array_values.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_names.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/guisys/qwi.h"
#include "frontend/guisys/qwi_timer.h"
#include "tests/frontend_app/qt_test_support.h"
#include "tests/guisys/gui_test_records.h"

namespace {

using kova_gui_test::Bytes;
using kova_gui_test::apl;
using kova_gui_test::text;
using kova_gui_test::word;

using namespace kovawin;
using namespace kovawin::gui_ids;

constexpr int DOMAIN = 12;

// What every object lists (beyond them, each class lists its own).
const std::vector<std::string> ROOT_PROPERTIES = {"children", "class",  "data",   "events", "methods",
                                                  "name",     "opened", "properties", "self", "tie"};
const std::vector<std::string> ROOT_METHODS = {"Close", "Create", "Delete", "New", "Open", "Send", "Set", "Trigger"};
const std::vector<std::string> ROOT_EVENTS = {"onClose", "onDestroy", "onOpen", "onSend"};

// A class, the objects it is made in (a form, a chart in a form "Form.Chart",
// or none for a top-level object), and what it lists beyond what every
// object lists.
struct ClassCase {
    const char* className;
    const char* parentClass;
    std::vector<std::string> properties;
    std::vector<std::string> methods;
    std::vector<std::string> events;
};

// The classes whose members come from their tables, with the members
// their descriptions list.
const ClassCase CLASS_CASES[] = {
    {"Timer", nullptr, {"enabled", "interval"}, {}, {"onTimer"}},
    {"Printer",
     nullptr,
     {"caption", "color", "copies", "extent", "font", "fonts", "handle", "lineheight", "margin", "orientation", "page",
      "pitch", "position", "printername", "printers", "scale", "size", "units", "winptr"},
     {"Abort", "Draw", "Eject", "Job", "Print", "Setup"},
     {}},
    {"Menu",
     "Form",
     {"caption", "enabled", "group", "imageindex", "imagelist", "menuimagelist", "order", "separator", "shortcut",
      "style", "value", "visible"},
     {"Click", "Popup"},
     {"onClick", "onPopup"}},
    {"OpenFile", nullptr, {"caption", "default", "file", "filter", "filterindex", "style"}, {"Show"}, {}},
    {"SaveFile", nullptr, {"caption", "default", "file", "filter", "filterindex", "style"}, {"Show"}, {}},
    {"ChooseDir", nullptr, {"caption", "directory"}, {"Show"}, {}},
    {"ChooseFont", nullptr, {"color", "font", "range", "scale", "style"}, {"Show"}, {}},
    {"ChooseColor", nullptr, {"color", "custom", "style"}, {"Show"}, {}},
    {"MsgBox", nullptr, {"caption", "default", "icon", "style", "text"}, {"Show"}, {}},
    {"ImageList",
     nullptr,
     {"handle", "imagealloc", "imagecount", "imagenames", "imagesize", "maskcolor", "overlays", "style"},
     {"Addimages"},
     {}},
    {"Socket",
     nullptr,
     {"family", "handle", "port", "protocol", "status", "timeout", "type"},
     {"Accept", "Listen", "Receive"},
     {"onConnectRequest", "onDisconnect", "onReceive"}},
    {"Sendmail",
     nullptr,
     {"attachments", "bcc", "body", "cc", "from", "host", "password", "port", "replyto", "serverreply", "status",
      "subject", "timeout", "to", "user"},
     {"Clear", "Sendmessage"},
     {}},
    {"Getmail",
     nullptr,
     {"attachments", "body", "cc", "count", "date", "deleteonread", "from", "header", "host", "html", "id", "messages",
      "password", "path", "port", "replyto", "serverreply", "size", "status", "subject", "timeout", "to", "user"},
     {"Deletemessage", "Getmessage", "Getsummary", "Reset"},
     {}},
    {"HTTPClient",
     nullptr,
     {"cookie", "header", "password", "proxy", "referrer", "serverreply", "status", "style", "timeout", "url", "user"},
     {"Get", "Head", "Post"},
     {}},
    {"Series",
     "Form.Chart",
     {"caption", "closevalues", "color", "colormarker", "enabled", "fillmarker", "fillpattern", "highvalues", "linetype",
      "linewidth", "lowvalues", "marker", "openvalues", "type", "usealtscale", "values", "visible", "xvalues",
      "yvalues"},
     {"Hide", "Show"},
     {}},
};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
}

std::string ansi_of(const uint8_t* record) {
    std::string t(reinterpret_cast<const char*>(record + 16), word(CopyRecord(record), 12));
    for (char& c : t) c = char(AplToAnsi(uint8_t(c)));
    return t;
}

// The names of a "properties"/"methods"/"events" answer: a nested vector
// of texts, or an empty text for none.
std::vector<std::string> names_of(const Bytes& r) {
    if (word(r, 8) == CHAR_VECTOR_WORD) {
        EXPECT_EQ(word(r, 12), 0u);
        return {};
    }
    std::vector<std::string> names;
    for (const uint8_t* item : ItemsOf(r.data())) names.push_back(ansi_of(item));
    return names;
}

// Whether an answer is of the type a table gives.
bool answers_type(const Bytes& r, MemberType type) {
    uint32_t kind = word(r, 8) & 0xFF;
    switch (type) {
        case MemberType::Any: return true;
        case MemberType::Boolean: return kind == RECORD_BOOL;
        case MemberType::Integer: return kind == RECORD_BOOL || kind == RECORD_INT;
        case MemberType::Number: return kind == RECORD_BOOL || kind == RECORD_INT || kind == RECORD_FLOAT;
        case MemberType::Text: return kind == RECORD_CHAR;
        case MemberType::Nested: return kind == RECORD_NESTED || (kind == RECORD_CHAR && word(r, 12) == 0);
    }
    return false;
}

// A class made for the tests of the laying rules: it lists a member the
// root hides, removes one, refuses one in a state, replaces a setter and
// keeps the getter, and adds and drops events.
constexpr int REFUSED = 88;

class TestObject : public QwiObj {
public:
    explicit TestObject(QwiObj* parent) : QwiObj(nullptr, parent) { className = "Test"; }
    static const QwiMemberTable& Members() {
        static const QwiMemberTable table = QwiMemberTable::Of<TestObject>(
            &QwiObj::Members(),
            {
                {MEMBER_SCALE},
                {.id = MEMBER_DELETE, .show = MemberShow::Removed},
                {.id = MEMBER_NAME, .refusal = {[](const QwiObj& o) { return !o.opened; }, REFUSED, REFUSE_SET}},
                {.id = MEMBER_TIE,
                 .set =
                     [](TestObject& t, int, const uint8_t*) {
                         ++t.tieSets;
                         return 0;
                     }},
                {.id = MEMBER_CHILDREN, .show = MemberShow::Hidden},
            },
            {EVENT_TIMER}, {EVENT_SEND});
        return table;
    }
    const QwiMemberTable& ClassMembers() const override { return Members(); }

    int tieSets = 0;
};

class MemberTablesTest : public ::testing::Test {
protected:
    void SetUp() override { kovawin_test::application(); }
    void TearDown() override {
        system_.Destroy();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QwiObj* make(const ClassCase& c) {
        // Named after the class, so that the cases' objects live side by
        // side; the parents are made one inside the other.
        std::string own = apl(std::string("O") + c.className), first = own, rest;
        if (c.parentClass) {
            first = apl(std::string("P") + c.className);
            std::string parents = c.parentClass;
            for (size_t at = 0, level = 0; at <= parents.size(); ++level) {
                size_t dot = std::min(parents.find('.', at), parents.size());
                std::string inner = apl(std::string("Q") + std::to_string(level));
                if (level > 0) rest += rest.empty() ? inner : apl(".") + inner;
                EXPECT_EQ(CreateGuiObject(&system_, first, rest, text(parents.substr(at, dot - at)).data()), 0);
                // No task opens the form: the next one made would ask it to.
                system_.pendingOpen = nullptr;
                at = dot + 1;
            }
            rest += rest.empty() ? own : apl(".") + own;
        }
        EXPECT_EQ(CreateGuiObject(&system_, first, rest, text(c.className).data()), 0) << c.className;
        return FindGuiObject(&system_, first, rest);
    }
    static int get(QwiObj* o, int member, Bytes* out) {
        Bytes area(65536);
        int rc = o->GetProperty(member, area.data(), uint32_t(area.size()));
        if (rc == 0) *out = Bytes(area.begin(), area.begin() + word(area, 4));
        return rc;
    }
    std::vector<std::string> names(QwiObj* o, int member) {
        Bytes r;
        EXPECT_EQ(get(o, member, &r), 0) << member;
        return r.empty() ? std::vector<std::string>{} : names_of(r);
    }

    QwiSystem system_{nullptr};
};

TEST_F(MemberTablesTest, EachClassListsItsMembersAndAnswersThem) {
    for (const ClassCase& c : CLASS_CASES) {
        SCOPED_TRACE(c.className);
        QwiObj* object = make(c);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(names(object, MEMBER_PROPERTIES), joined(ROOT_PROPERTIES, c.properties));
        EXPECT_EQ(names(object, MEMBER_METHODS), joined(ROOT_METHODS, c.methods));
        EXPECT_EQ(names(object, MEMBER_EVENTS), joined(ROOT_EVENTS, c.events));
        const QwiMemberTable& table = object->ClassMembers();
        for (int id = 0; id < MEMBER_COUNT; ++id) {
            if (!table.Listed(id) || id == MEMBER_NEW || id == MEMBER_SET || id == MEMBER_CREATE) continue;
            EXPECT_TRUE(table.Gets(id) || table.Sets(id)) << "member " << id << " listed but not answered";
            // Properties are read back; methods act, and are left alone.
            if (id >= FIRST_METHOD_ID || !table.Gets(id)) continue;
            Bytes value;
            int rc = get(object, id, &value);
            if (rc != 0) continue;
            EXPECT_TRUE(answers_type(value, table.Type(id))) << "member " << id << " type word " << word(value, 8);
        }
    }
}

// A class's entries lay over its base's: the timer keeps every member of
// the root, hidden ones included, and what no table answers is a domain
// error for the get and the set.
TEST_F(MemberTablesTest, DerivedTablesKeepTheRootsMembers) {
    QwiObj* timer = make(CLASS_CASES[0]);
    ASSERT_NE(timer, nullptr);
    const QwiMemberTable& table = timer->ClassMembers();
    const QwiMemberTable& root = QwiObj::Members();
    for (int id = 0; id < MEMBER_COUNT; ++id) {
        bool own = id == MEMBER_ENABLED || id == MEMBER_INTERVAL;
        EXPECT_EQ(table.Gets(id), root.Gets(id) || own) << id;
        EXPECT_EQ(table.Listed(id), root.Listed(id) || own) << id;
    }
    EXPECT_FALSE(table.Listed(MEMBER_SCALE));
    Bytes value;
    ASSERT_EQ(get(timer, MEMBER_SCALE, &value), 0) << "answered though not listed";
    EXPECT_EQ(word(value, 12), uint32_t(SCALE_CHARACTERS));
    for (int id : {NO_MEMBER, MEMBER_CAPTION, MEMBER_COUNT}) {
        EXPECT_EQ(get(timer, id, &value), DOMAIN) << id;
        EXPECT_EQ(timer->SetProperty(id, IntegerRecord(1).data()), DOMAIN) << id;
    }
    EXPECT_EQ(get(timer, MEMBER_TRIGGER, &value), DOMAIN) << "a set-only member";
    EXPECT_EQ(timer->SetProperty(MEMBER_CLASS, text("Form").data()), DOMAIN) << "a get-only member";
    EXPECT_EQ(timer->SetProperty(MEMBER_INTERVAL, IntegerRecord(-1).data()), DOMAIN);
    EXPECT_EQ(timer->SetProperty(MEMBER_INTERVAL, IntegerRecord(250).data()), 0);
    ASSERT_EQ(get(timer, MEMBER_INTERVAL, &value), 0);
    EXPECT_EQ(word(value, 12), 250u);
}

TEST_F(MemberTablesTest, EntriesListHideRemoveAndRefuseBaseMembers) {
    auto* object = new TestObject(&system_);
    object->name = apl("T");
    AdoptGuiObject(&system_, object);
    PropertyFlags flags;
    object->Describe(flags);
    EXPECT_EQ(flags.members[MEMBER_SCALE], 1) << "a hidden root member listed";
    EXPECT_EQ(flags.members[MEMBER_DELETE], 0);
    EXPECT_EQ(flags.members[MEMBER_CHILDREN], 0);
    EXPECT_EQ(flags.members[MEMBER_DATA], 1);
    EXPECT_EQ(flags.events[EVENT_TIMER], 1);
    EXPECT_EQ(flags.events[EVENT_SEND], 0);
    EXPECT_EQ(flags.events[EVENT_CLOSE], 1);

    Bytes value;
    EXPECT_EQ(get(object, MEMBER_DELETE, &value), DOMAIN) << "a removed member is unknown";
    EXPECT_EQ(get(object, MEMBER_CHILDREN, &value), 0) << "a hidden member is still answered";
    EXPECT_EQ(object->SetProperty(MEMBER_NAME, text("U").data()), REFUSED) << "refused while not opened";
    EXPECT_EQ(get(object, MEMBER_NAME, &value), 0) << "the refusal is the set's only";
    object->opened = true;
    EXPECT_EQ(object->SetProperty(MEMBER_NAME, text("U").data()), 0);
    object->tie = 7;
    EXPECT_EQ(object->SetProperty(MEMBER_TIE, IntegerRecord(9).data()), 0);
    EXPECT_EQ(object->tieSets, 1) << "the class's setter";
    ASSERT_EQ(get(object, MEMBER_TIE, &value), 0);
    EXPECT_EQ(word(value, 12), 7u) << "the root's getter";
    EXPECT_EQ(names(object, MEMBER_METHODS), (std::vector<std::string>{"Close", "Create", "New", "Open", "Send",
                                                                       "Set", "Trigger"}));
}

}  // namespace
