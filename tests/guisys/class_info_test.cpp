// Class information of the built-in classes and the control browser that
// shows it, on real widgets under the offscreen platform.  With
// KOVA_BROWSER_PICTURE set (on a real X server) the browser is saved as a
// picture there.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/guisys/class_info.h"
#include "frontend/guisys/control_browser.h"
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/session/class_member_model.h"
#include "tests/frontend_app/qt_test_support.h"

namespace {

using namespace kovawin;

// Checks what MDescribeControlBuiltIn answers about a class by name, and then what
// TAPLControlBrowser shows of such classes. The helpers step an index through GetPropertyInfo,
// GetMethodInfo or GetEventInfo until the answer is no longer DESCRIBE_OK, and turn the entries
// into plain lists of names that the tests compare as sets or search. The browser test drives the
// real widgets: it makes a tree node or a list entry current and then reads the labels, lists and
// buttons that follow from it. Its steps build on one another, because a page's current entry is
// kept from one check to the next.
std::vector<std::string> properties(MDescribeControl& info) {
    std::vector<std::string> names;
    DescribeItem* item = nullptr;
    // An answer of DESCRIBE_OK does not yet mean that the class has the property: a place in the
    // table that the class lacks answers OK with a null memberName. The loop must therefore step
    // over null names and go on, or it would lose the properties behind the first gap.
    for (int i = 0; info.GetPropertyInfo(i, &item) == DESCRIBE_OK; ++i)
        if (item->memberName) names.push_back(item->memberName);
    return names;
}

// Events and methods come through two calls of the same form, so one loop serves both and the flag
// picks the call. Entries marked hidden are left out of the list, which lets the tests below check
// the remaining names without exceptions.
std::vector<std::string> functions(MDescribeControl& info, bool events) {
    std::vector<std::string> names;
    DescribeFunction* f = nullptr;
    for (int i = 0; (events ? info.GetEventInfo(i, &f) : info.GetMethodInfo(i, &f)) == DESCRIBE_OK; ++i)
        if (!f->hidden) names.push_back(f->memberName);
    return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The properties that every object marks, then those of the visible and
// of the windowed bases, by their first names in the member table.
const std::vector<std::string> OBJECT_PROPERTIES = {"data", "name", "tie", "children", "class", "properties",
                                                    "methods", "events", "self", "opened"};
// A class that has just one or two of these names, such as the "caption" of OpenFile or the
// "color" of ChooseFont, lists them among its own members in the tests, since the rest of this
// list does not apply to it.
const std::vector<std::string> VISIBLE_PROPERTIES = {
    "where",      "size",          "extent",        "enabled", "visible", "caption", "color",
    "scale",      "units",         "dragsource",    "droptarget", "sourceformats", "targetformats", "anchors",
    "align",      "pointer",       "aquaadjust",    "maxsize", "minsize", "autodraw", "tooltip"};
const std::vector<std::string> WINDOWED_PROPERTIES = {"winptr", "handle", "order", "tabstop", "doublebuffered"};

// Works on its own copy, so the caller's list keeps its order, which the Button test still needs
// after the comparison. The sort must come before std::unique, which drops equal names only where
// they are neighbours.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Gives the expected side of a comparison the same treatment as the sorted list that was read, so
// the lists can be written down in whatever order is easiest to read.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> lists) {
    std::vector<std::string> all;
    for (const auto& l : lists) all.insert(all.end(), l.begin(), l.end());
    return sorted(all);
}

// A Button's members as its objects describe them: each property once, in
// table order, no synonyms; methods with a capital; events as stored.
TEST(ClassInfo, ButtonListsItsMembersOnceInTableOrder) {
    MDescribeControlBuiltIn info("Button");
    EXPECT_EQ(info.kind, DESCRIBE_BUILT_IN);
    EXPECT_STREQ(info.helpTopic, "ch_030_020_030");
    EXPECT_STREQ(info.description, "Standard button");
    std::vector<std::string> got = properties(info);
    EXPECT_EQ(sorted(got), joined({OBJECT_PROPERTIES, VISIBLE_PROPERTIES, WINDOWED_PROPERTIES,
                                   {"style", "font"}}));
    // In the order of the member table.
    auto table = GuiMemberTable();
    // Turns each name into its index in the member table, so that table order becomes a plain
    // check for rising numbers. For example, names found at places 0, 3 and 7 pass, and 3, 0, 7 do
    // not.
    std::vector<size_t> places;
    for (const std::string& name : got)
        for (size_t i = 0; i < table.size(); ++i)
            if (name == table[i].name) places.push_back(i);
    // A name missing from the table would make this list shorter, and a name that stands in it
    // twice would make it longer. Either way the order check after it would mean little, so the
    // test stops here.
    ASSERT_EQ(places.size(), got.size());
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
    std::vector<std::string> methods = functions(info, false);
    ASSERT_FALSE(methods.empty());
    EXPECT_TRUE(contains(methods, "New"));
    EXPECT_TRUE(contains(methods, "Draw"));
    EXPECT_TRUE(contains(methods, "Focus"));
    // The cast is needed because std::isupper is undefined for a negative char other than EOF.
    for (const std::string& m : methods) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(m[0]))) << m;
    std::vector<std::string> events = functions(info, true);
    EXPECT_TRUE(contains(events, "onClick"));
    EXPECT_TRUE(contains(events, "onKeyDown"));
    for (const std::string& e : events) EXPECT_EQ(e.substr(0, 2), "on") << e;
    DescribeEnum* e = nullptr;
    // DESCRIBE_END at index 0 is how an empty list looks to a caller that steps through it: a
    // Button has no enumerations.
    EXPECT_EQ(info.GetEnumInfo(0, &e), DESCRIBE_END);
}

// The common dialogs: their own members beside those of every object, and
// the one method of their own; no events of their own.
TEST(ClassInfo, CommonDialogsListTheirMembers) {
    // The field own holds just what the class adds to OBJECT_PROPERTIES. The comparison is for the
    // full set, so a property added to one of these classes has to be added here as well.
    struct Case {
        const char* name;
        std::vector<std::string> own;
    };
    const Case cases[] = {
        {"OpenFile", {"caption", "file", "filter", "filterindex", "default", "style"}},
        {"SaveFile", {"caption", "file", "filter", "filterindex", "default", "style"}},
        {"ChooseDir", {"caption", "directory"}},
        {"ChooseFont", {"font", "color", "scale", "style", "range"}},
        {"ChooseColour", {"color", "custom", "style"}},
        {"MsgBox", {"text", "caption", "style", "icon", "default"}},
    };
    for (const Case& c : cases) {
        MDescribeControlBuiltIn info(c.name);
        EXPECT_EQ(sorted(properties(info)), joined({OBJECT_PROPERTIES, c.own})) << c.name;
        std::vector<std::string> methods = functions(info, false);
        EXPECT_TRUE(contains(methods, "Show")) << c.name;
        // "Draw" is a method of the Button above. Its absence here shows that a dialog does not
        // take over the methods of the visible classes.
        EXPECT_FALSE(contains(methods, "Draw")) << c.name;
        std::vector<std::string> events = functions(info, true);
        // Both sides are sorted, so this is a check of the whole set: an event too many fails it
        // just as a missing one does.
        EXPECT_EQ(sorted(events), sorted({"onClose", "onSend", "onOpen", "onDestroy"})) << c.name;
    }
}

// The Browser's information comes from its class alone: no web view is
// made to answer it.
TEST(ClassInfo, BrowserListsItsPageMembersAndEvents) {
    MDescribeControlBuiltIn info("browser");
    EXPECT_STREQ(info.helpTopic, "ch_030_020_025");
    EXPECT_STREQ(info.description, "Web-browser object");
    std::vector<std::string> got = properties(info), methods = functions(info, false),
                             events = functions(info, true);
    // Unlike the dialogs, the Browser is checked for a choice of its names and not for the full
    // set, so new members do not break this test.
    for (const char* p : {"text", "caption", "contents", "status", "url", "offline"})
        EXPECT_TRUE(contains(got, p)) << p;
    for (const char* m : {"Load", "Refresh", "Stop", "Forward", "Back", "Copy", "Print"})
        EXPECT_TRUE(contains(methods, m)) << m;
    EXPECT_TRUE(contains(events, "onReady"));
    EXPECT_TRUE(contains(events, "onError"));
}

TEST(ClassInfo, NamesInAnyCaseAndNamesOfNoClass) {
    MDescribeControlBuiltIn upper("BUTTON"), lower("button"), proper("Button");
    EXPECT_EQ(properties(upper), properties(proper));
    EXPECT_EQ(functions(lower, true), functions(proper, true));
    MDescribeControlBuiltIn none("Gadget");
    // An unknown name still gives an object that can be asked. It has NO_CLASS, null texts and
    // empty lists, so a caller must test the texts for null before using them.
    EXPECT_EQ(none.classId, NO_CLASS);
    EXPECT_EQ(none.helpTopic, nullptr);
    EXPECT_EQ(none.description, nullptr);
    DescribeItem* item = nullptr;
    // The last of the properties, which come before the methods.
    auto table = GuiMemberTable();
    // Stops on the last entry whose id is below FIRST_METHOD_ID. If entries 0 to 4 were properties
    // and entry 5 a method, last would be 4. The size is tested first, so the look ahead does not
    // read past the end of the table.
    int last = 0;
    while (size_t(last + 1) < table.size() && table[size_t(last + 1)].id < FIRST_METHOD_ID) ++last;
    // Even with no class the property index runs over the whole property part of the table,
    // answering OK with a null name. The end is reported one place further on.
    EXPECT_EQ(none.GetPropertyInfo(last, &item), DESCRIBE_OK);
    EXPECT_EQ(item->memberName, nullptr);
    EXPECT_EQ(none.GetPropertyInfo(last + 1, &item), DESCRIBE_END);
    EXPECT_TRUE(functions(none, false).empty());
    EXPECT_TRUE(functions(none, true).empty());
    MDescribeControl base("x");
    EXPECT_EQ(base.kind, DESCRIBE_NONE);
    // The base class answers that the question is not supported, which differs from DESCRIBE_END,
    // the answer for a list that has run out.
    EXPECT_EQ(base.GetPropertyInfo(0, &item), DESCRIBE_NOT_SUPPORTED);
}

// Looks at the direct children in column 0 and compares the text exactly, capitals included. The
// parent must be a valid index, because the model is taken from it and an invalid index has none.
// An invalid index comes back when no child has the text, which the tests use to prove that a node
// is absent.
QModelIndex child_named(const QModelIndex& parent, const QString& text) {
    const QAbstractItemModel* model = parent.model();
    for (int i = 0; i < model->rowCount(parent); ++i)
        if (model->index(i, 0, parent).data().toString() == text) return model->index(i, 0, parent);
    return {};
}

// Makes the entry of this text current in a page of the browser.
void choose_entry(QListView* page, const QString& text) {
    // The cast relies on the page showing a QStringListModel. A text that is not in the list gives
    // row -1 and so an invalid index, which leaves the page without a current entry.
    auto* entries = static_cast<QStringListModel*>(page->model());
    page->setCurrentIndex(entries->index(int(entries->stringList().indexOf(text))));
}

// The groups in order, one node per class; a group clears everything;
// "Button" hides the array properties and constants, lists its members
// sorted and shows the entry chosen.
TEST(ControlBrowser, GroupsClassesAndTheEntriesOfAClass) {
    // Qt needs the application object before the first widget is made.
    kovawin_test::application();
    auto* browser = new TAPLControlBrowser(nullptr, nullptr);
    QTreeView* tree = browser->TreeViewControls;
    const ClassMemberModel* classes = browser->ControlClasses;
    ASSERT_EQ(classes->rowCount(), 4);
    QStringList groups;
    for (int i = 0; i < 4; ++i) groups << classes->index(i, 0).data().toString();
    EXPECT_EQ(groups, QStringList({ACTIVEX_GROUP, INSERTABLE_GROUP, BUILT_IN_GROUP, SERVER_GROUP}));
    const QModelIndex built_in = browser->builtInNode;
    EXPECT_TRUE(child_named(built_in, "Form").isValid());
    EXPECT_FALSE(child_named(built_in, "Window").isValid());
    EXPECT_FALSE(child_named(built_in, "Static").isValid());
    EXPECT_TRUE(child_named(built_in, "ChooseColor").isValid());
    // MDescribeControlBuiltIn takes the name "ChooseColour" in the dialog test above, but the tree
    // has a single node for that class, under "ChooseColor".
    EXPECT_FALSE(child_named(built_in, "ChooseColour").isValid());
    EXPECT_EQ(classes->rowCount(browser->activeXNode), 0);
    QStringList built_in_names;
    for (int i = 0; i < classes->rowCount(built_in); ++i)
        built_in_names << classes->index(i, 0, built_in).data().toString();
    EXPECT_TRUE(std::is_sorted(built_in_names.begin(), built_in_names.end()));

    const QModelIndex button = child_named(built_in, "Button");
    ASSERT_TRUE(button.isValid());
    // Making the node current is the one action here. The name, the description, the pages and the
    // buttons checked below all follow from it.
    tree->setCurrentIndex(button);
    EXPECT_EQ(browser->EditControlName->text(), "Button");
    EXPECT_EQ(browser->EditControlDesc->text(), "Standard button");
    // A hidden tab keeps its index, so page 3 still means the events further down although page 1
    // is hidden.
    EXPECT_FALSE(browser->PageControl1->isTabVisible(1));
    EXPECT_FALSE(browser->PageControl1->isTabVisible(4));
    EXPECT_TRUE(browser->ButtonHelp->isEnabled());
    EXPECT_FALSE(browser->ButtonPreview->isEnabled());
    const QStringList props = browser->Properties->stringList();
    ASSERT_GT(props.size(), 1);
    // Strictly less, so a property listed twice fails as well as one out of order.
    for (int i = 1; i < props.size(); ++i) EXPECT_LT(props[i - 1], props[i]);
    // The first property is current and its details shown.
    EXPECT_EQ(browser->ListBoxProperties->currentIndex().row(), 0);
    EXPECT_EQ(browser->LabelItemName->text(), props[0] + " property");
    choose_entry(browser->ListBoxProperties, "caption");
    EXPECT_EQ(browser->LabelItemName->text(), "caption property");
    EXPECT_EQ(browser->LabelItemDesc->text(), SEE_HELP_TEXT);
    EXPECT_EQ(browser->LabelItemSyntax->text(), "");
    EXPECT_TRUE(browser->Methods->stringList().contains("New"));
    EXPECT_TRUE(browser->Events->stringList().contains("onClick"));
    // A page shows the details of its current entry.
    browser->PageControl1->setCurrentIndex(3);
    EXPECT_EQ(browser->LabelItemName->text(), browser->Events->stringList().value(0) + " event");
    browser->PageControl1->setCurrentIndex(0);
    // The properties page has kept "caption" as its current entry while the events page was in
    // front, so coming back shows that entry and not the first one.
    EXPECT_EQ(browser->LabelItemName->text(), "caption property");

    if (const char* picture = std::getenv("KOVA_BROWSER_PICTURE")) {
        browser->move(20, 20);
        browser->show();
        browser->ListBoxProperties->setFocus();
        // The wait runs the event loop, so that the window is really on the screen and painted
        // before the screen is grabbed.
        QTest::qWait(500);
        QApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(picture));
    }

    // A common dialog shows its own members.
    const QModelIndex open_file = child_named(built_in, "OpenFile");
    ASSERT_TRUE(open_file.isValid());
    tree->setCurrentIndex(open_file);
    for (const char* p : {"caption", "file", "filter", "filterindex", "default", "style"})
        EXPECT_EQ(browser->Properties->stringList().count(p), 1) << p;
    EXPECT_EQ(browser->Methods->stringList().count("Show"), 1);

    // Going from a class to its group must empty what OpenFile left behind: the name, the property
    // list and the way to its help.
    tree->setCurrentIndex(built_in);
    EXPECT_EQ(browser->EditControlName->text(), "");
    EXPECT_EQ(browser->Properties->rowCount(), 0);
    EXPECT_FALSE(browser->ButtonHelp->isEnabled());
    // The browser was made without a parent, so nothing else deletes it.
    delete browser;
}

}  // namespace
