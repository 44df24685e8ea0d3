// The compare tool's trees and controllers without windows: the tree
// model's upkeep and order, what the chooser lets the user choose and the
// name it hands back, the result controller's matching, descriptions and
// decision on opening a pair, and the setup controller's comparison run
// against a table of windows that logs what it is asked.
#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "frontend/session/editorwin.h"
#include "frontend/tools/compare_chooser_controller.h"
#include "frontend/tools/compare_results_controller.h"
#include "frontend/tools/compare_setup_controller.h"
#include "frontend/tools/compare_tree_model.h"
#include "frontend/tools/compare_win_controller.h"
#include "frontend/tools/comparewin.h"
#include "tests/frontend/quiet_task.h"

using namespace kovawin;

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Adds the path of texts, the last one with the record when given.
QModelIndex add(CompareTreeModel& tree, const QStringList& path, ItemInfo* record = nullptr) {
    // An invalid index stands for the root, so the first text becomes a top-level node. The path
    // must have at least one text, as its last one is taken without a check.
    QModelIndex node;
    for (qsizetype k = 0; k + 1 < path.size(); ++k) node = tree.FindOrAddChild(node, path[k]);
    // With a record the last text is added as an item carrying that record's address; without one
    // an existing node of that text is reused.
    return record ? tree.AddItem(node, path.back(), record) : tree.FindOrAddChild(node, path.back());
}

// Gives an invalid index when a text of the path isn't found, which the tests use to see that a
// node is gone.
QModelIndex find(const CompareTreeModel& tree, const QStringList& path) {
    return tree.Find(std::vector<QString>(path.begin(), path.end()));
}

// Every leaf as "/a/b/c", in the model's order.
QStringList leaves(const CompareTreeModel& tree) {
    QStringList out;
    // A std::function because the lambda calls itself. The path is passed by value, so each branch
    // extends its own copy and siblings don't see one another's texts.
    std::function<void(const QModelIndex&, QString)> walk = [&](const QModelIndex& node, QString path) {
        path += "/" + tree.TextOf(node);
        // A leaf is simply a node without children, so a group left empty would be listed too. The
        // tests rely on this to notice empty groups that should have been removed.
        if (tree.rowCount(node) == 0) out << path;
        for (int k = 0; k < tree.rowCount(node); ++k) walk(tree.index(k, 0, node), path);
    };
    for (int k = 0; k < tree.rowCount(); ++k) walk(tree.index(k, 0), "");
    return out;
}

TEST(CompareTreeModel, FindsAddsSortsAndRemoves) {
    CompareTreeModel tree;
    const QModelIndex group = add(tree, {"Variables"});
    EXPECT_EQ(tree.FindOrAddChild({}, "Variables"), group) << "found, not added twice";
    ItemInfo b, a, upper, f;
    // Three records are marked the same and f keeps its default, so F is the one item that counts
    // as different.
    b.Same = true;
    a.Same = true;
    upper.Same = true;
    add(tree, {"Variables", "b"}, &b);
    add(tree, {"Variables", "a"}, &a);
    add(tree, {"Variables", "B"}, &upper);
    add(tree, {"Functions", "F"}, &f);
    // Taken before the sort so that it has to be carried along. The items went in as b, a, B and
    // sort to B, a, b, since capitals come before small letters; a stays at row 1, and its record
    // confirms that the index still means the same item.
    const QPersistentModelIndex kept = find(tree, {"Variables", "a"});
    tree.Sort();
    // Case-sensitive order at every level; persistent indexes follow.
    EXPECT_EQ(leaves(tree), (QStringList{"/Functions/F", "/Variables/B", "/Variables/a", "/Variables/b"}));
    EXPECT_EQ(tree.RecordOf(kept), &a);
    EXPECT_EQ(kept.row(), 1);

    EXPECT_TRUE(tree.HasDifferences(find(tree, {"Functions"}))) << "F differs";
    EXPECT_FALSE(tree.HasDifferences(find(tree, {"Variables"})));
    EXPECT_FALSE(tree.HasDifferences(QModelIndex()));
    // Two groups and four items: AllNodes counts the groups as well as the leaves.
    EXPECT_EQ(tree.AllNodes().size(), 6u);

    tree.RemoveNode(find(tree, {"Variables", "B"}));
    EXPECT_EQ(leaves(tree), (QStringList{"/Functions/F", "/Variables/a", "/Variables/b"}));
    // With B gone from above it, a moves up from row 1 to row 0, and the persistent index must
    // follow.
    EXPECT_EQ(kept.row(), 0);
    EXPECT_FALSE(find(tree, {"Variables", "B"}).isValid());
    tree.Clear();
    EXPECT_EQ(tree.rowCount(), 0);
    // Emptying the tree must also invalidate persistent indexes, or a holder could go on using a
    // node that no longer exists.
    EXPECT_FALSE(kept.isValid());
}

TEST(CompareChooserController, ChoosesLeavesWithTheirClass) {
    CompareChooserController chooser;
    // A reference to the chooser's own model, so paths added here are what CanChoose and
    // ChosenItemOf see, and the later Setup can be checked through it.
    CompareTreeModel& tree = *chooser.Model();
    for (const QStringList& path : {QStringList{"Functions", "F"}, QStringList{"Classes", "C", "Methods", "M"},
                                    QStringList{"Classes", "D"}, QStringList{"Other", "X", "Y", "Z"},
                                    QStringList{"Classes", "C", "Properties of type Text Variable", "P"}})
        add(tree, path);
    struct Case {
        QStringList path;
        bool chosen;
        QString name;
    } cases[] = {
        {{"Functions", "F"}, true, "F"},
        {{"Functions"}, false, "Functions"},
        {{"Classes", "C", "Methods", "M"}, true, "C.M"},
        {{"Classes", "C", "Properties of type Text Variable", "P"}, true, "C.P"},
        {{"Classes", "C"}, false, "C"},
        // A class whose methods are all external has no children: itself.
        {{"Classes", "D"}, true, "D"},
        {{"Other", "X", "Y", "Z"}, true, "Z"},
    };
    for (const Case& c : cases) {
        const QModelIndex node = find(tree, c.path);
        ASSERT_TRUE(node.isValid()) << c.path.join("/").toStdString();
        // Being a leaf decides whether a node can be chosen, at whatever depth it lies. The name
        // is worked out separately and is given for groups too; members below a class get the
        // class in front, as in C.M, while Z under Other stands alone.
        EXPECT_EQ(chooser.CanChoose(node), c.chosen) << c.path.join("/").toStdString();
        EXPECT_EQ(chooser.ChosenItemOf(node), c.name);
    }
    EXPECT_FALSE(chooser.CanChoose(QModelIndex())) << "nothing selected";

    // Setup without a task empties the tree and gathers nothing.
    chooser.Setup(nullptr, CHOOSE_FUNCTIONS);
    EXPECT_EQ(tree.rowCount(), 0);
    EXPECT_FALSE(chooser.IsFilled());
    EXPECT_EQ(CompareChooserController::LabelFor(CHOOSE_CLASSES), "Select a Class to compare:");
    // 7 is outside the kinds with a label of their own and gets the general text.
    EXPECT_EQ(CompareChooserController::LabelFor(7), "Select an item to compare:");
}

// A function record as a listing would hold it. Lines of the definition are separated by \r, and a
// class name makes the item a method, which is then described as C.M.
ItemInfo function(const char* name, const char16_t* text, const char* className = "") {
    ItemInfo item;
    item.Name = name;
    item.ClassName = className;
    item.Kind = ITEM_KIND_FUNCTION;
    item.Definition = text;
    return item;
}

// Two workspace listings filled by hand, as the workers deliver them.
struct Listings {
    // The trees keep the addresses of these records and don't copy them, so a Listings object must
    // stay alive and in place while its trees are being read. It also means that a change to a
    // record here is seen by the controller at once.
    ItemInfo sameS = function("SAME", u"Z←SAME"), sameD = function("SAME", u"Z←SAME");
    ItemInfo diffS = function("DIFF", u"Z←DIFF\rZ←1"), diffD = function("DIFF", u"Z←DIFF\rZ←2");
    ItemInfo onlyS = function("ONLYS", u"Z←ONLYS"), onlyD = function("ONLYD", u"Z←ONLYD");
    ItemInfo methodS = function("M", u"Z←M", "C"), methodD = function("M", u"Z←M\rZ←3", "C");

    // DIFF and SAME go into the two trees in opposite order, so pairs have to be matched by their
    // path and not by position. ONLYS and ONLYD have no partner on the other side.
    void Fill(CompareResultsController& results) {
        CompareTreeModel& s = *results.Tree(SIDE_SOURCE);
        CompareTreeModel& d = *results.Tree(SIDE_DESTINATION);
        add(s, {"Functions", "SAME"}, &sameS);
        add(s, {"Functions", "DIFF"}, &diffS);
        add(s, {"Functions", "ONLYS"}, &onlyS);
        add(s, {"Classes", "C", "Methods", "M"}, &methodS);
        add(d, {"Functions", "DIFF"}, &diffD);
        add(d, {"Functions", "SAME"}, &sameD);
        add(d, {"Other", "ONLYD"}, &onlyD);
        add(d, {"Classes", "C", "Methods", "M"}, &methodD);
    }
};

TEST(CompareResultsController, MatchesPairsAndKeepsTheRest) {
    // Each pass builds its own controller and records, because Compare moves nodes between the
    // trees and would leave nothing to match for a second run.
    for (bool onlyDifferences : {false, true}) {
        CompareResultsController results;
        Listings listings;
        listings.Fill(results);
        QStringList errors;
        // Connected before Compare runs, since an error signalled earlier than the connection
        // would go unnoticed.
        QObject::connect(&results, &CompareResultsController::Error, [&errors](const QString& e) { errors << e; });
        EXPECT_EQ(results.Compare(COMPARE_KIND_WORKSPACES, onlyDifferences, false), COMPARE_DONE);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
        // Functions stays because ONLYS is still in it. Classes, C and Methods go, as their last
        // item was matched away; leaves would list them if they remained.
        EXPECT_EQ(leaves(*results.Tree(SIDE_SOURCE)), QStringList{"/Functions/ONLYS"}) << "matched and empty nodes go";
        EXPECT_EQ(leaves(*results.Tree(SIDE_DESTINATION)), QStringList{"/Other/ONLYD"});
        QStringList both{"/Classes/C/Methods/M", "/Functions/DIFF", "/Functions/SAME"};
        // SAME is last in the sorted list and the one pair without a difference, so it is what
        // drops out when only differences are wanted.
        if (onlyDifferences) both.removeLast();
        EXPECT_EQ(leaves(*results.Tree(SIDE_BOTH)), both) << onlyDifferences;
    }
}

TEST(CompareResultsController, DescribesNodesAndDecidesOnPairs) {
    CompareResultsController results;
    Listings listings;
    listings.Fill(results);
    // The descriptions below depend on this run: it fills the tree of pairs and sets the
    // differences that Describe reports.
    results.Compare(COMPARE_KIND_WORKSPACES, false, false);
    const CompareTreeModel& both = *results.Tree(SIDE_BOTH);
    struct Case {
        int side;
        QStringList path;
        QString item, difference1;
    } cases[] = {
        {SIDE_BOTH, {"Functions", "SAME"}, "SAME", DIFF_NONE},
        {SIDE_BOTH, {"Functions", "DIFF"}, "DIFF", DIFF_CONTENTS},
        {SIDE_BOTH, {"Classes", "C", "Methods", "M"}, "C.M", DIFF_CONTENTS},
        {SIDE_BOTH, {"Functions"}, "", "Contains items that have differences"},
        {SIDE_SOURCE, {"Functions", "ONLYS"}, "ONLYS", "In Source only"},
        {SIDE_DESTINATION, {"Other", "ONLYD"}, "ONLYD", "In Destination only"},
        {SIDE_SOURCE, {"Functions"}, "", ""},
    };
    for (const Case& c : cases) {
        const QModelIndex node = find(*results.Tree(c.side), c.path);
        ASSERT_TRUE(node.isValid()) << c.path.join("/").toStdString();
        const CompareDescription d = results.Describe(c.side, node);
        // Groups give an empty item. Their difference text says whether something below them
        // differs, and stays empty for a group on the source side alone.
        EXPECT_EQ(d.item, c.item) << c.path.join("/").toStdString();
        EXPECT_EQ(d.difference1, c.difference1) << c.path.join("/").toStdString();
    }

    // Definitions open side by side with the window's options; a pair
    // that cannot be viewed gives the note; a group opens nothing.
    results.CaseSensitive = false;
    // Set away from plain values so that finding false and 4 in the opening shows that they were
    // passed on.
    results.Granularity = 4;
    ComparePairOpening pair = results.PairAt(find(both, {"Functions", "DIFF"}));
    EXPECT_TRUE(pair.open);
    EXPECT_EQ(pair.sourceName, "DIFF");
    EXPECT_FALSE(pair.matrices);
    EXPECT_FALSE(pair.caseSensitive);
    EXPECT_EQ(pair.granularity, 4);
    EXPECT_EQ(results.PairAt(find(both, {"Classes", "C", "Methods", "M"})).destinationName, "C.M");
    // Changed in the record after the comparison, which reaches the controller because the trees
    // hold its address. Matrices are compared exactly: the window's false and 4 are overridden by
    // case sensitivity and granularity 0.
    listings.diffS.ViewMode = VIEW_CHARACTER_MATRICES;
    pair = results.PairAt(find(both, {"Functions", "DIFF"}));
    EXPECT_TRUE(pair.matrices && pair.caseSensitive && !pair.ignoreExtraSpace);
    EXPECT_EQ(pair.granularity, 0);
    listings.diffS.ViewMode = VIEW_NONE;
    // The reason in the note comes from the record's first difference, so it is set together with
    // the view mode that forbids opening.
    listings.diffS.Difference1 = DIFF_RANK;
    pair = results.PairAt(find(both, {"Functions", "DIFF"}));
    EXPECT_FALSE(pair.open);
    EXPECT_EQ(pair.note, "Sorry, these items cannot be compared side-by-side\r\n\r\nDifferences:  Items differ in rank");
    pair = results.PairAt(find(both, {"Functions"}));
    // A group is told apart from a pair that can't be viewed by its empty note: nothing opens and
    // there is nothing to tell the user.
    EXPECT_FALSE(pair.open);
    EXPECT_TRUE(pair.note.isEmpty());
}

TEST(CompareSetupController, EnablesCompareAndRemembersTheTask) {
    // Names are trimmed before the check, so " F " and "F" are the same item and two blanks count
    // as no name. A workspace needs just a source, while the other pages need two names that
    // differ. Case matters between item names but not between file names.
    struct Case {
        int page;
        const char* source;
        const char* destination;
        bool enabled;
    } cases[] = {
        {PAGE_FUNCTIONS, "F", "G", true},
        {PAGE_FUNCTIONS, "F", "f", true},  // names differ by case: two items
        {PAGE_FUNCTIONS, " F ", "F", false},
        {PAGE_FUNCTIONS, "F", "  ", false},
        {PAGE_TEXT_VARIABLES, "", "T", false},
        {PAGE_CLASSES, "A", "B", true},
        {PAGE_WORKSPACES, " lib/ws ", "", true},
        {PAGE_WORKSPACES, "  ", "", false},
        {PAGE_TEXT_FILES, "a.txt", "A.TXT", false},  // one file by another case
        {PAGE_TEXT_FILES, "a.txt", "b.txt", true},
        {PAGE_TEXT_FILES, "a.txt", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareSetupController::CompareEnabled(c.page, c.source, c.destination), c.enabled)
            << c.page << " '" << c.source << "' '" << c.destination << "'";

    CompareSetupController setup;
    EXPECT_FALSE(setup.CanListItems()) << "no task";
    int reports = 0;
    // Without a first task the call gives null and doesn't use its callback, which the counter
    // confirms.
    EXPECT_EQ(setup.StartSecondTask([&](const QString&) { ++reports; }), nullptr) << "no task, no second one";
    EXPECT_EQ(reports, 0);
    // Tasks are only compared, never used: any two addresses stand for them.
    auto* first = reinterpret_cast<APLTask*>(&setup);
    // Both addresses must differ and stay valid as values for the whole block; they are not read
    // through, so what lies there doesn't matter.
    auto* second = reinterpret_cast<APLTask*>(&cases);
    EXPECT_TRUE(setup.UseTask(first)) << "a new task empties the item fields";
    EXPECT_FALSE(setup.UseTask(first));
    EXPECT_TRUE(setup.UseTask(second));
    EXPECT_EQ(setup.Task(), second);
    // Going back to the first task counts as a change again: the controller remembers the last
    // task, not every task it has seen.
    EXPECT_TRUE(setup.UseTask(first));

    SecondTaskHandle gone;
    // With an empty handle there is no second task to ask, so the name given is used unchanged.
    EXPECT_EQ(CompareSetupController::SourceWorkspaceName(gone, "lib/ws"), "lib/ws");
}

TEST(CompareWinController, RefusesWhatCannotBeCompared) {
    constexpr int OPERATOR_KIND = 2;  // neither a function nor a text nor a member
    // A null refusal means the item is accepted. For an item without a definition the flag picks
    // the message: a variable that isn't valid, or a text saying that the item couldn't be opened.
    struct Case {
        int kind;
        bool textVariables;
        const char* refusal;
    } cases[] = {
        {EDIT_FUNCTION, false, nullptr},
        {EDIT_CHARACTERS, true, nullptr},
        {EDIT_METHOD, false, nullptr},
        {EDIT_MEMBER_VARIABLE, true, nullptr},
        {DEFINITION_KIND_NONE, false, COULD_NOT_OPEN_FORMAT},
        {DEFINITION_KIND_NONE, true, COMPARE_INVALID_VARIABLE},
        {OPERATOR_KIND, false, COMPARE_WRONG_TYPE},
    };
    for (const Case& c : cases) {
        EditorLoad item;
        item.kind = c.kind;
        // EXPECT_STREQ takes two null pointers as equal and a null against a text as different, so
        // accepted items need no branch of their own.
        EXPECT_STREQ(RefusalOf(item, c.textVariables), c.refusal) << c.kind << " " << c.textVariables;
    }
}

// The compare windows as a log of what they are asked, in order; the
// listings, the item comparison and the file comparison answer with the
// codes of the script.  Each window is a plain object: closing one
// deletes it, and the script may close the result window while its
// source is being listed, as the user can.
struct WindowScript {
    // The defaults describe a run in which everything succeeds, so each case names just the one
    // answer that goes wrong. Designated initializers must follow the order of these members.
    int sourceListing = COMPARE_DONE;
    int destinationListing = COMPARE_DONE;
    bool closedWhileListing = false;
    bool noResultWindow = false;
    int items = COMPARE_DONE;
    int files = COMPARE_DONE;
};

struct LoggedWindows {
    // The routines below capture nothing and find their log through this pointer. It allows one
    // LoggedWindows at a time: a second one would take over the calls of the first, and either
    // destructor clears the pointer.
    static inline LoggedWindows* current = nullptr;
    WindowScript script;
    APLTask* task = nullptr;
    QStringList log;
    // QPointer turns null when its object is deleted, so the destructor's delete does nothing for
    // windows that a test has already closed.
    std::vector<QPointer<QObject>> made;

    explicit LoggedWindows(APLTask* t) : task(t) {
        current = this;
        // Starts from an empty table, so that no routine set earlier can answer in place of one
        // missing here.
        compare_windows = CompareWindows{};
        compare_windows.session_title = [](APLTask& task) {
            return &task == current->task ? QString("Kova Session: LIB/WS") : QString("another task");
        };
        compare_windows.report_error = [](QObject*, const QString& text) { current->log << "error " + text; };
        compare_windows.open_texts = [](APLTask& task, const CompareOptions& o) {
            current->Note(
                task,
                QString("open texts %1 %2 %3").arg(o.case_sensitive).arg(o.ignore_extra_space).arg(o.granularity));
            return current->Make();
        };
        compare_windows.compare_items = [](QObject*, APLTask& source, APLTask& destination, const QString& s,
                                           const QString& d, bool textVariables, std::function<void(int)> done) {
            current->Note(source, QString("items %1 %2 %3").arg(s, d).arg(textVariables));
            // The second call has no text of its own: it adds a line only when the destination
            // task is the wrong one.
            current->Note(destination, "");
            // Called before this routine returns, so the whole comparison runs within Start and
            // the log is complete when Start comes back.
            done(current->script.items);
        };
        compare_windows.compare_files = [](QObject*, const QString& s, const QString& d) {
            current->log << QString("files %1 %2").arg(s, d);
            return current->script.files;
        };
        compare_windows.close_texts = [](QObject* window) { current->Close(window, "close texts"); };
        // The return type is written out because the two branches, nullptr and a QObject pointer,
        // would not give the lambda one type by themselves.
        compare_windows.open_results = [](APLTask& task, const CompareOptions& o) -> QObject* {
            current->Note(
                task,
                QString("open results %1 %2 %3").arg(o.case_sensitive).arg(o.ignore_extra_space).arg(o.granularity));
            return current->script.noResultWindow ? nullptr : current->Make();
        };
        compare_windows.set_results_title = [](QObject*, const QString& title) { current->log << "title " + title; };
        compare_windows.list_class = [](QObject* window, int side, const QString& name, APLTask& task,
                                        std::function<void(int)> done) {
            // Logged before the window may be deleted, so the log shows that the listing had
            // begun.
            current->Note(task, QString("list %1 %2").arg(side == SIDE_SOURCE ? "source" : "destination", name));
            const WindowScript& script = current->script;
            // The window goes first and the listing still reports its scripted success. The
            // controller therefore can't rely on the code alone and has to notice that its window
            // is gone before it lists the other side.
            if (side == SIDE_SOURCE && script.closedWhileListing) delete window;
            done(side == SIDE_SOURCE ? script.sourceListing : script.destinationListing);
        };
        compare_windows.compare_listings = [](QObject*, int kind, bool only, bool exact) {
            current->log << QString("compare %1 %2 %3").arg(kind).arg(only).arg(exact);
        };
        compare_windows.show_results = [](QObject*) { current->log << "show"; };
        compare_windows.close_results = [](QObject* window) { current->Close(window, "close results"); };
    }
    // Deletes the windows still open, then empties the table, so that a later test starts without
    // compare windows. The session title test depends on that for its first check.
    ~LoggedWindows() {
        for (QObject* window : made) delete window;
        compare_windows = CompareWindows{};
        current = nullptr;
    }
    QObject* Make() {
        made.push_back(new QObject);
        return made.back();
    }
    void Close(QObject* window, const char* what) {
        log << what;
        delete window;
    }
    // Every routine is handed the task the dialog works for.
    void Note(APLTask& asked, const QString& what) {
        if (&asked != task) log << "another task";
        if (!what.isEmpty()) log << what;
    }
};

// The flags are chosen to be recognisable in the log: the options false, true and 4 appear as "0 1
// 4", and onlyDifferences false with exact true end the line "compare 2 0 1".
CompareRequest request(int page, const char* source, const char* destination) {
    CompareRequest r;
    r.page = page;
    r.source = source;
    r.destination = destination;
    r.onlyDifferences = false;
    r.exact = true;
    r.options = {false, true, 4};
    return r;
}

TEST(CompareSetupController, RunsAComparisonThroughTheWindows) {
    // Each log fixes the order of calls as well as their arguments. A failure ends the sequence
    // where it happens, and a result window still open is closed before the code is reported. Text
    // variables ignore the request's options and open with "1 0 0". Names arrive trimmed, so " A "
    // is listed as A.
    struct Case {
        const char* what;
        CompareRequest request;
        WindowScript script;
        // The numbers are the codes as logged: 0 for COMPARE_DONE, 24 for COMPARE_BUSY, 112 for
        // COMPARE_NO_ITEM and 68 for COMPARE_NO_MEMORY. 68 is also what a missing or closed result
        // window gives.
        QStringList log;  // ends with the code `done` got
    } cases[] = {
        {"two classes",
         request(PAGE_CLASSES, " A ", "B"),
         {},
         {"open results 0 1 4", "title Compare Classes A and B", "list source A", "list destination B", "compare 2 0 1",
          "show", "done 0"}},
        {"the source class busy",
         request(PAGE_CLASSES, "A", "B"),
         {.sourceListing = COMPARE_BUSY},
         {"open results 0 1 4", "title Compare Classes A and B", "list source A", "close results", "done 24"}},
        {"the destination class missing",
         request(PAGE_CLASSES, "A", "B"),
         {.destinationListing = COMPARE_NO_ITEM},
         {"open results 0 1 4", "title Compare Classes A and B", "list source A", "list destination B", "close results",
          "done 112"}},
        {"the result window closed while listing",
         request(PAGE_CLASSES, "A", "B"),
         {.closedWhileListing = true},
         {"open results 0 1 4", "title Compare Classes A and B", "list source A", "done 68"}},
        {"no result window",
         request(PAGE_WORKSPACES, "lib/ws", ""),
         {.noResultWindow = true},
         {"open results 0 1 4", "done 68"}},
        {"two functions", request(PAGE_FUNCTIONS, "F ", " G"), {}, {"open texts 0 1 4", "items F G 0", "done 0"}},
        {"two text variables, compared exactly",
         request(PAGE_TEXT_VARIABLES, "T", "U"),
         {.items = COMPARE_NO_ITEM},
         {"open texts 1 0 0", "items T U 1", "done 112"}},
        {"two text files",
         request(PAGE_TEXT_FILES, " a.txt", "b.txt "),
         {},
         {"open texts 0 1 4", "files a.txt b.txt", "done 0"}},
        {"text files that cannot be shown",
         request(PAGE_TEXT_FILES, "a.txt", "b.bin"),
         {.files = COMPARE_NO_MEMORY},
         {"open texts 0 1 4", "files a.txt b.bin", "close texts", "done 68"}},
    };
    // Declared outside the loop so that one task outlives every controller and window table that
    // points to it.
    QuietTask task;
    for (const Case& c : cases) {
        // New for each case: its destructor removes the windows that the case left open and resets
        // the table, so neither log nor windows carry over.
        LoggedWindows windows(&task);
        windows.script = c.script;
        CompareSetupController setup;
        setup.UseTask(&task);
        // Writing the code into the same log puts it in order with the calls, which shows that
        // windows are closed before the result is reported and that it is reported once.
        setup.Start(c.request, [&windows](int code) { windows.log << QString("done %1").arg(code); });
        EXPECT_EQ(windows.log, c.log) << c.what;
    }

    // Without a task nothing is opened and nothing reported.
    LoggedWindows windows(&task);
    // UseTask is left out on purpose here. Start must then return without a call to the windows or
    // to the callback, so even a "done" line would be an error.
    CompareSetupController setup;
    setup.Start(request(PAGE_FUNCTIONS, "F", "G"),
                [&windows](int code) { windows.log << QString("done %1").arg(code); });
    EXPECT_TRUE(windows.log.isEmpty()) << windows.log.join(" | ").toStdString();
}

TEST(CompareSetupController, AsksTheSessionTitleOfItsTask) {
    QuietTask task;
    CompareSetupController setup;
    setup.UseTask(&task);
    // The table holds no title routine at this point, and the controller must cope with that
    // instead of calling an empty one.
    EXPECT_EQ(setup.SessionTitle(), "") << "no compare windows";
    LoggedWindows windows(&task);
    EXPECT_EQ(setup.SessionTitle(), "Kova Session: LIB/WS");
    // The window table is still filled, so the empty title now comes from the missing task alone.
    setup.UseTask(nullptr);
    EXPECT_EQ(setup.SessionTitle(), "") << "no task";
}

}  // namespace
