// The context menu of the text windows.
#include "frontend/session/shell_popup.h"

#include <QMenu>
#include <QPointer>

#include "frontend/app/context_help.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/syntax_scanner.h"
#include "frontend/session/wsexplorer.h"

namespace kovawin {

// The entries start empty. SetItems disables an item whose entry is empty, and the item's handler
// tests the entry again before calling it.
NameCommands name_commands;

namespace {

constexpr char16_t QUAD = u'⎕';
// Shorter than POPUP_NAME_LIMIT: for a name of 120 characters the interpreter is asked about the
// first 100.
constexpr int DEFINITION_NAME_LIMIT = 100;

bool starts_name(QChar c) {
    // The test is on the code AplOfChar returns, not on the Unicode value. The two ranges have 27
    // codes each, the second being the first plus 128 (97 + 128 = 225, 123 + 128 = 251).
    uint8_t code = AplOfChar(c);
    return (code >= 97 && code <= 123) || (code >= 225 && code <= 251);
}

// Whether the line before `index` holds ⎕WI in either case.
bool line_has_wi(const QString& text, int index) {
    // The max matters at index 0: a start position of -1 makes lastIndexOf search from the end of
    // the text. When no newline is found, -1 + 1 gives 0, the start of the text.
    int start = static_cast<int>(text.lastIndexOf(u'\n', std::max(index - 1, 0))) + 1;
    // Starts no later than size - 3 so that i + 2 stays inside the text: with 10 characters and
    // index 9 the first position tried is 7. A text shorter than three characters never enters the
    // loop.
    for (int i = std::min(index, static_cast<int>(text.size()) - 3); i >= start; --i)
        if (text[i] == QUAD && text[i + 1].toLower() == u'w' && text[i + 2].toLower() == u'i') return true;
    return false;
}

// Whether the ")" at `at` is the first non-blank character of its line.
bool first_on_line(const QString& text, int at) {
    for (int i = at - 1; i >= 0 && text[i] != u'\n'; --i)
        if (text[i] != u' ' && text[i] != u'\t') return false;
    return true;
}

// Leaves canEdit and canChart alone, because those depend on the particular variable and the
// caller asks the interpreter for them.
void set_variable_flags(NameFacts& f) {
    f.canShowProperties = f.canDisplay = f.canWatch = f.canCopy = true;
}

// Name classes are compared after NAME_CLASS_LOCAL_BIT is masked off. The bare 3 in the tests
// below is this same class.
constexpr int NAME_CLASS_VARIABLE = 3;
constexpr int NAME_CLASS_LABEL = 4;
constexpr int NAME_CLASS_SYSTEM_VARIABLE = 5;

// EditItemCaption splits the same two ranges: 0 to 2 read as function or method, 11 to 14 as
// operator.
bool is_function_or_operator(int c) { return (c >= 0 && c <= 2) || (c >= 11 && c <= 14); }

}  // namespace

// Works in two passes: leftwards from the click to find where the name starts, then rightwards
// from there to collect it. The character that stopped the first pass decides whether the name may
// get a prefix. An index outside the text gives an empty name.
ClickedName NameAtIndex(const QString& text, int index) {
    ClickedName out;
    int n = static_cast<int>(text.size());
    if (index < 0 || index >= n) return out;
    auto name_char = [&](int i) { return !IsWordDelimiter(text, i); };
    int i = index;
    // A click on the delimiter just after a name still counts as that name: in "abc def" index 3,
    // the blank, steps back to the c.
    if (i > 0 && !name_char(i)) --i;
    bool quoted = false, command = false;
    int start = i;
    int parenAt = -1;
    for (;;) {
        if (i < 0) {
            start = 0;
            break;
        }
        QChar c = text[i];
        // A ⎕ after a dot starts a name of its own, so a click on the end of "x.⎕wi" gives "⎕wi"
        // without the x.
        if (c == QUAD && i > 0 && text[i - 1] == u'.') {
            start = i;
            break;
        }
        if (c == u'.') {
            --i;
            continue;
        }
        if (!name_char(i)) {
            if (c == u'\'') quoted = true;
            if (c == u')') {
                command = true;
                parenAt = i;
            }
            // If the character at the click and the one before it are both delimiters, start lands
            // on the clicked one, the second pass stops at once and the name is empty.
            start = i + 1;
            break;
        }
        --i;
    }
    bool dotted = false;
    int e = start;
    QString name;
    while (e < n && name.size() < POPUP_NAME_LIMIT) {
        QChar c = text[e];
        if (c == u'.') {
            // A dot at or after the click ends the name: in "a.b" a click on a gives "a", while a
            // click on b gives "a.b" and sets dotted. Stopping at a dot also means that no closing
            // quote follows, so the quote mark is dropped.
            if (e >= index) {
                quoted = false;
                break;
            }
            dotted = true;
        } else if (!name_char(e)) {
            // The quote mark survives only if the delimiter that ends the name is itself a quote.
            if (c != u'\'') quoted = false;
            break;
        }
        name += c;
        ++e;
    }
    if (e < n && text[e] == u'[') {
        int d = e + 1;
        while (d < n && text[d].isDigit() && text[d].unicode() < 128) ++d;
        // At least one digit and a closing bracket are required: "Foo[12]" gives 12, while "Foo[]"
        // and "Foo[1;2]" leave -1.
        if (d > e + 1 && d < n && text[d] == u']') out.lineNumber = text.mid(e + 1, d - e - 1).toInt();
    }
    bool guiName = quoted && !name.isEmpty() && starts_name(name[0]) && line_has_wi(text, index);
    // In "(a)b" the parenthesis before b has other text to its left, so b stays a plain name.
    if (command && !first_on_line(text, parenAt)) command = false;
    if (!name.isEmpty()) {
        // The first pass stops at a single character, so at most one prefix applies. It is added
        // after the length limit, so the result can reach POPUP_NAME_LIMIT + 1 characters.
        if (command) name.prepend(u')');
        else if (guiName) name.prepend(u'\'');
    }
    out.name = name;
    out.dotted = dotted;
    return out;
}

bool HasFunctionHeader(int windowKind) {
    // The class editor is not among these kinds; AskAboutName tests for it separately where class
    // members are concerned.
    return windowKind == KIND_FUNCTION_EDITOR || windowKind == KIND_SEARCH_RESULTS || windowKind == KIND_DEBUGGER;
}

// Tries its sources in a fixed order: the interpreter's definition info (dotted names and the
// session window), the function header, the class member, and last the workspace item. `done`
// marks the first that settles the name and skips the rest. The localise flags and the
// interpreter's state are applied after that, whichever source answered.
NameFacts AskAboutName(APLTask& task, const ClickedName& clicked, int windowKind, int headerClass,
                       const std::optional<MemberRow>& member) {
    NameFacts f;
    f.name = clicked.name;
    if (clicked.name.isEmpty()) return f;
    QChar first = clicked.name[0];
    if (first != QUAD && !starts_name(first)) return f;
    std::string host = HostOfUnicode(clicked.name.left(DEFINITION_NAME_LIMIT));
    bool done = false;
    if (clicked.dotted || windowKind == KIND_SESSION) {
        f.item = task.find_name(host.c_str());
        TaskResult<DefinitionInfo> info = task.get_definition_info(host.c_str(), false);
        if (info.ok()) {
            f.name = UnicodeOfHost(info.value.qualified_name.substr(0, DEFINITION_NAME_LIMIT));
            f.canEdit = info.value.editable;
            f.canChart = info.value.chartable;
            f.nameClass = info.value.name_class;
            int c = f.nameClass & ~NAME_CLASS_LOCAL_BIT;
            if (is_function_or_operator(c) || c == NAME_CLASS_CLASS) f.canShowProperties = true;
            if (c == 3) set_variable_flags(f);
            done = true;
        } else if (clicked.dotted) {
            // A dotted name without a definition ends here with no commands; an undotted one from
            // the session goes on to the item lookup below.
            return f;
        }
    }
    // In an editor the function header classifies the name first: its
    // result, arguments, locals and labels are the function's own (its
    // own name counts as any other name).
    const bool header_window = HasFunctionHeader(windowKind);
    // Kept apart because `done` is set again below: a name settled by its definition is not
    // offered for localising.
    const bool asked_definition = done;
    int local_kind = HEADER_CLASS_NONE;
    if (!done && header_window) {
        int c = headerClass == SC_FUNCTION ? HEADER_CLASS_NONE : headerClass;
        // Returns with no command enabled.
        if (c == SC_METHOD) return f;
        if (c == SC_RESULT || c == SC_ARGUMENT || c == SC_LOCAL_VAR || c == SC_LABEL) {
            local_kind = c;
            f.nameClass = c == SC_LABEL ? NAME_CLASS_LABEL : NAME_CLASS_VARIABLE;
            f.canShowProperties = true;
            f.item = task.find_name(host.c_str());
            // The header says what the name is in the function, but the interpreter may hold
            // nothing, or something of another class, under it. The value commands are enabled
            // only if it holds a variable now; otherwise Properties alone remains.
            if (f.item != 0 && (task.get_item_class(f.item) & ~NAME_CLASS_LOCAL_BIT) == NAME_CLASS_VARIABLE) {
                f.canCopy = f.canDisplay = f.canWatch = true;
                f.canEdit = task.is_editable(f.item);
                f.canChart = task.can_chart_item(f.item);
            }
            done = true;
        }
    }
    // Another member of the class: opened by its qualified name, never a
    // local of this method.
    if (!done && member && (header_window || windowKind == KIND_CLASS_EDITOR)) {
        // The interpreter is not asked about the member, so item stays 0 and nameClass keeps its
        // default.
        f.name = (member->className + u'.' + member->name).left(POPUP_NAME_LIMIT);
        f.canShowProperties = f.canEdit = true;
        local_kind = member->kind == MEMBER_KIND_PROPERTY ? SC_PROPERTY : SC_METHOD;
        done = true;
    }
    if (!done) {
        f.item = task.find_name(host.c_str());
        // An item of 0 means the interpreter does not know the name. A ⎕ name then counts as a
        // system function and cannot be edited; any other can be, which lets the user start a new
        // definition.
        if (f.item == 0) {
            f.canShowProperties = true;
            if (first == QUAD) {
                f.nameClass = NAME_CLASS_SYSTEM_FUNCTION;
            } else {
                f.nameClass = NAME_CLASS_UNDEFINED;
                f.canEdit = true;
            }
        } else {
            int raw = task.get_item_class(f.item);
            int c = raw & ~NAME_CLASS_LOCAL_BIT;
            f.nameClass = c;
            if (is_function_or_operator(c)) {
                f.canShowProperties = true;
                // A locked function or operator still shows its properties but cannot be opened.
                f.canEdit = (task.get_item_flags(f.item) & ITEM_FLAG_LOCKED) == 0;
            } else if (c == 3) {
                set_variable_flags(f);
                f.canChart = task.can_chart_item(f.item);
                f.canEdit = task.is_editable(f.item);
                // Only the low byte of the value type is compared. An object reference loses the
                // display window but keeps watch and copy.
                if ((task.get_value_type(f.item) & 0xFF) == VALUE_TYPE_OBJECT_REFERENCE) f.canDisplay = false;
            } else if (c >= 4 && c <= 10) {
                f.canShowProperties = true;
            } else if (c == NAME_CLASS_UNDEFINED) {
                f.canShowProperties = true;
                // Needs `raw`, since `c` has already lost the local bit: an undefined name that is
                // local is not editable.
                f.canEdit = (raw & NAME_CLASS_LOCAL_BIT) == 0;
            } else if (c == NAME_CLASS_CLASS) {
                f.canShowProperties = f.canEdit = true;
            }
        }
    }
    // Masked again because the definition branch stores the class with its local bit still in
    // place.
    int name_class = f.nameClass & ~NAME_CLASS_LOCAL_BIT;
    if (header_window && !asked_definition &&
        (name_class == NAME_CLASS_VARIABLE || name_class == NAME_CLASS_SYSTEM_VARIABLE ||
         name_class == NAME_CLASS_UNDEFINED)) {
        // Only a name the header does not mention can be localised, and only a declared local can
        // be undone; results, arguments and labels get neither.
        if (local_kind == HEADER_CLASS_NONE) f.canLocalise = true;
        else if (local_kind == SC_LOCAL_VAR) f.isLocalised = true;
    }
    // Must come last, since it overrides whatever the sources above allowed. The localise flags
    // are left as they are.
    if (task.get_state() & STATE_NO_NAME_COMMANDS)
        f.canEdit = f.canWatch = f.canDisplay = f.canChart = f.canCopy = f.canShowProperties = false;
    return f;
}

QString EditItemCaption(const NameFacts& f, bool dotted) {
    const QString& n = f.name;
    if (!f.canEdit) return "Can't edit";
    // Editable without properties arises only when the definition info calls a name editable but
    // gives it none of the classes handled there; it is then offered as new.
    if (!f.canShowProperties)
        return QString(dotted ? "Edit new method '%1'" : "Edit new function '%1'").arg(n);
    int c = f.nameClass & ~NAME_CLASS_LOCAL_BIT;
    if (c >= 0 && c <= 2) return QString(dotted ? "Edit Method '%1'" : "Edit Function '%1'").arg(n);
    if (c == 3) return QString(dotted ? "Edit Property '%1'" : "Edit Variable '%1'").arg(n);
    if (c >= 11 && c <= 14) return QString("Edit Operator '%1'").arg(n);
    if (c == NAME_CLASS_UNDEFINED) return QString("Edit '%1'").arg(n);
    if (c == NAME_CLASS_CLASS) return QString("Edit Class '%1'").arg(n);
    // Reached by an editable name of a class with no caption, such as 4 to 10. SetItems compares
    // against this exact text to disable the item, so the two must change together.
    return "Can't edit";
}

APLShellPopUp::APLShellPopUp(TAPLShellText* owner) : QObject(owner), window(owner) {
    EditPopupMenu = new QMenu(owner);
    EditPopEditItem = EditPopupMenu->addAction("Open in Editor");
    EditPopWatchItem = EditPopupMenu->addAction("Open Watch Window");
    EditPopDisplayItem = EditPopupMenu->addAction("Open Display Window");
    EditPopCopyItem = EditPopupMenu->addAction("Copy Data to Clipboard");
    EditPopChartItem = EditPopupMenu->addAction("Display as Chart");
    EditPopPropertiesItem = EditPopupMenu->addAction("Properties");
    EditPopLocaliseItem = EditPopupMenu->addAction("Localize");
    EditPopHelpItem = EditPopupMenu->addAction("Show Help");
    EditPopupMenu->addSeparator();
    EditPopBreakpoint = EditPopupMenu->addAction("Set Breakpoint");
    connect(EditPopCopyItem, &QAction::triggered, this, &APLShellPopUp::CopyValue);
    // The handlers read `facts` and `clicked` when triggered, so they act on the latest analysis.
    connect(EditPopEditItem, &QAction::triggered, this, [this] {
        if (name_commands.edit) name_commands.edit(*window, facts, clicked.lineNumber);
    });
    connect(EditPopWatchItem, &QAction::triggered, this, [this] {
        if (name_commands.watch) name_commands.watch(*window, facts);
    });
    connect(EditPopDisplayItem, &QAction::triggered, this, [this] {
        if (name_commands.display) name_commands.display(*window, facts);
    });
    connect(EditPopChartItem, &QAction::triggered, this, [this] {
        if (name_commands.chart) name_commands.chart(*window, facts);
    });
    connect(EditPopPropertiesItem, &QAction::triggered, this, [this] {
        window->Contents->SetSel(window->Contents->SelStart(), 0);
        if (name_commands.properties) name_commands.properties(*window, facts, cursor);
    });
    connect(EditPopHelpItem, &QAction::triggered, this, [this] {
        if (name_commands.help) name_commands.help(*window, facts);
    });
}

void APLShellPopUp::AnalyseClick(QPoint at, const std::function<void()>& ready) {
    MRichEdit* contents = window->Contents;
    facts = NameFacts{};
    clicked = ClickedName{};
    line = -1;
    cursor = contents->viewport()->mapToGlobal(at);
    // Counted before the early returns, so that even a click on empty text makes an answer still
    // on its way out of date.
    int mine = ++serial;
    clickedIndex = contents->CharFromPoint(at.x(), at.y());
    if (clickedIndex < 0 || contents->TextLength() == 0) {
        ready();
        return;
    }
    line = contents->CharToLineNum(clickedIndex);
    clicked = NameAtIndex(contents->GetText(), clickedIndex);
    facts.name = clicked.name;
    // Looked up here and carried through the errand, because the answer replaces `facts` as a
    // whole.
    bool help = !clicked.name.isEmpty() && FindHelpTopic(clicked.name, nullptr, nullptr);
    facts.hasHelp = help;
    QChar first = clicked.name.isEmpty() ? QChar() : clicked.name[0];
    // Besides choosing the immediate menu, this ensures there is a task: without one PostErrand
    // does nothing and `ready` would never run.
    if (!window->shellController.AwaitingInput() || (first != QUAD && !starts_name(first))) {
        SetBreakpointFacts();
        ready();
        return;
    }
    // The popup can be destroyed while the errand waits, and the QPointer then turns null.
    QPointer<APLShellPopUp> self(this);
    int kind = window->WindowKind;
    int headerClass = HasFunctionHeader(kind) ? window->HeaderClassOf(clicked.name, HEADER_CLASS_NONE) : HEADER_CLASS_NONE;
    std::optional<MemberRow> member;
    // The row is copied because the errand runs on the worker, after this call, and should not
    // reach into the window's table.
    if (const MemberTable* members = window->NameMembers())
        if (const MemberRow* row = FindMember(*members, clicked.name)) member = *row;
    ClickedName asked = clicked;
    window->shellController.PostErrand([asked, kind, headerClass, member, self, mine, ready, help](APLTask& task) {
        NameFacts answer = AskAboutName(task, asked, kind, headerClass, member);
        answer.hasHelp = help;
        PostToGuiThread([answer, self, mine, ready] {
            if (!self || self->serial != mine) return;
            self->facts = answer;
            // Has to follow the assignment, which has just reset the breakpoint flags to false.
            self->SetBreakpointFacts();
            ready();
        });
    });
}

void APLShellPopUp::SetBreakpointFacts() {
    // Line 0 is the header: it takes no breakpoint.
    if (!HasFunctionHeader(window->WindowKind) || line <= 0) return;
    facts.canToggleBreakpoint = true;
    facts.hasBreakpoint = window->IsLineMarked(line);
}

void APLShellPopUp::SetItems() {
    const NameFacts& f = facts;
    EditPopEditItem->setText(EditItemCaption(f, clicked.dotted));
    // canEdit alone is not enough: a class without a caption of its own still yields "Can't edit".
    EditPopEditItem->setEnabled(f.canEdit && EditPopEditItem->text() != "Can't edit" && name_commands.edit);
    EditPopDisplayItem->setEnabled(f.canDisplay && name_commands.display);
    EditPopWatchItem->setEnabled(f.canWatch && name_commands.watch);
    // Copying is done by CopyValue itself, so there is no NameCommands entry to test.
    EditPopCopyItem->setEnabled(f.canCopy);
    EditPopChartItem->setEnabled(f.canChart && name_commands.chart);
    EditPopPropertiesItem->setEnabled(f.canShowProperties && name_commands.properties);
    EditPopLocaliseItem->setText(f.isLocalised ? "Unlocalize" : "Localize");
    EditPopLocaliseItem->setEnabled(f.isLocalised || (f.canLocalise && line != 0));
    EditPopHelpItem->setEnabled(f.hasHelp && name_commands.help);
    EditPopBreakpoint->setText(f.hasBreakpoint ? "Clear Breakpoint" : "Set Breakpoint");
    EditPopBreakpoint->setEnabled(f.canToggleBreakpoint);
}

void APLShellPopUp::Popup(QPoint at) {
    // Capturing `this` is enough, because AnalyseClick runs the callback either at once or after
    // checking that the popup still exists.
    AnalyseClick(at, [this] {
        SetItems();
        EditPopupMenu->popup(cursor);
    });
}

void APLShellPopUp::CopyValue() {
    if (facts.name.isEmpty()) return;
    // Uses facts.name, not clicked.name, so the qualified name is sent when the interpreter
    // supplied one.
    window->shellController.CopyValueToClipboard(HostOfUnicode(facts.name));
}

}  // namespace kovawin
