// The Edit menu's commands on names.
#include "frontend/session/edit_menu_names.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/ini_file.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/shell_popup.h"
#include "frontend/session/syntax_scanner.h"

namespace kovawin {

namespace {

// Finds which object the Edit menu's captions should name and which objects were edited lately.
// UpdateEditMenuNames first sets the general captions, then gathers the selected name, a matching
// class member and the saved window names on the GUI thread. A posted errand puts the questions to
// the interpreter on the worker, and its answer is posted back to set the items. A window pointer
// and a serial number travel with the errand, so an answer for a closed window or an older request
// is dropped.
constexpr char16_t DELTA = u'∆', DELTA_UNDERBAR = u'⍙', HIGH_MINUS = u'¯';

bool name_start(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == DELTA || c == DELTA_UNDERBAR;
}
// Digits, the high minus, the underbar and the dot may continue a name but not start it: "A.B1" is
// one name, "1A" is none.
bool name_char(QChar c) {
    return name_start(c) || (c >= u'0' && c <= u'9') || c == HIGH_MINUS || c == u'_' || c == u'.';
}
bool blank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

constexpr int NAME_CLASS_FUNCTION_LAST = 2, NAME_CLASS_VARIABLE = 3, NAME_CLASS_OPERATOR_FIRST = 11,
              NAME_CLASS_OPERATOR_LAST = 14, NAME_CLASS_UNKNOWN = 15, NAME_CLASS_OF_CLASSES = 16;

}  // namespace

// The ranges leave gaps: 0 to 2 are functions and 11 to 14 operators, while 5 or a negative number
// is unusable.
MenuClass MenuClassOf(int name_class) {
    if (name_class >= 0 && name_class <= NAME_CLASS_FUNCTION_LAST) return MENU_CLASS_FUNCTION;
    if (name_class == NAME_CLASS_VARIABLE) return MENU_CLASS_VARIABLE;
    if (name_class >= NAME_CLASS_OPERATOR_FIRST && name_class <= NAME_CLASS_OPERATOR_LAST) return MENU_CLASS_OPERATOR;
    if (name_class == NAME_CLASS_UNKNOWN) return MENU_CLASS_OTHER;
    if (name_class == NAME_CLASS_OF_CLASSES) return MENU_CLASS_CLASS;
    return MENU_CLASS_UNUSABLE;
}

QString SelectedNameText(const QString& selection) {
    // The limit counts the blanks too: 98 blanks and a 3-letter name make 101 characters and are
    // refused.
    if (selection.isEmpty() || selection.size() > SELECTED_NAME_LIMIT) return {};
    int i = 0, n = int(selection.size());
    while (i < n && (selection[i] == u' ' || selection[i] == u'\t')) ++i;
    int start = i;
    if (i >= n || !name_start(selection[i])) return {};
    while (i < n && name_char(selection[i])) ++i;
    int end = i;
    // Line ends are allowed after the name but not before it. "  AB" with a line break gives "AB";
    // "AB CD" stops at C and gives nothing.
    for (; i < n; ++i)
        if (!blank(selection[i])) return {};
    return selection.mid(start, end - start);
}

SelectedName AskSelectedName(APLTask& task, const QString& name) {
    SelectedName out;
    TaskResult<DefinitionInfo> info = task.get_definition_info(HostOfUnicode(name).c_str(), false);
    // The empty name of a failed question leads to the general captions.
    if (!info.ok()) return out;
    out.name = UnicodeOfHost(info.value.qualified_name);
    // The local bit is a flag beside the class number; it is cleared so that the number fits the
    // exact values MenuClassOf tests.
    out.menuClass = MenuClassOf(info.value.name_class & ~NAME_CLASS_LOCAL_BIT);
    out.canEdit = out.menuClass != MENU_CLASS_UNUSABLE && info.value.editable;
    // Each permission builds on the one before: what can be charted can be displayed, and what can
    // be displayed can be edited.
    out.canDisplay = out.menuClass == MENU_CLASS_VARIABLE && info.value.editable;
    out.canChart = out.canDisplay && info.value.chartable;
    return out;
}

SelectedName QualifyMember(const QString& name, const MemberTable& members) {
    SelectedName out;
    // A dotted name already carries its qualifier, so it is left for the interpreter to resolve.
    if (name.contains(u'.')) return out;
    const MemberRow* row = FindMember(members, name);
    if (!row) return out;
    out.name = (row->className + u'.' + row->name).left(SELECTED_NAME_LIMIT);
    // The cast needs the member table's kinds to use MenuClass's numbers.
    out.menuClass = static_cast<MenuClass>(row->kind);
    out.canEdit = true;
    return out;
}

std::vector<std::string> SavedWindowNames(const std::string& workspace) {
    std::vector<std::string> names;
    if (!DesktopFile) return names;
    // The colon closes the workspace name: for workspace W, "W:F" gives "F", while "W2:F" does not
    // match and a bare "W:" is skipped by the size test.
    std::string prefix = workspace + ":";
    std::vector<std::string> sections = DesktopFile->Sections();
    // Walked backwards, since the newest section is expected last in the file.
    for (auto s = sections.rbegin(); s != sections.rend(); ++s)
        if (s->size() > prefix.size() && s->compare(0, prefix.size(), prefix) == 0)
            names.push_back(s->substr(prefix.size()));
    return names;
}

std::vector<QString> AskRecentObjects(APLTask& task, const std::vector<std::string>& names) {
    std::vector<QString> objects;
    for (const std::string& name : names) {
        // The limit counts accepted objects, not names asked. Names that no longer exist are
        // skipped, so older ones can fill the ten places, and the questions stop once they are
        // full.
        if (objects.size() >= size_t(EDIT_RECENT_ITEMS)) break;
        TaskResult<DefinitionInfo> info = task.get_definition_info(name.c_str(), false);
        if (!info.ok()) continue;
        MenuClass kind = MenuClassOf(info.value.name_class & ~NAME_CLASS_LOCAL_BIT);
        if (kind == MENU_CLASS_FUNCTION || kind == MENU_CLASS_VARIABLE || kind == MENU_CLASS_OPERATOR ||
            kind == MENU_CLASS_CLASS)
            objects.push_back(UnicodeOfHost(info.value.qualified_name));
    }
    return objects;
}

QString EditCaption(const SelectedName& s) {
    if (s.name.isEmpty() || !s.canEdit) return EDIT_NAME_CAPTION;
    switch (s.menuClass) {
    case MENU_CLASS_VARIABLE: return QString("&Edit Variable: %1").arg(s.name);
    case MENU_CLASS_FUNCTION: return QString("&Edit Function: %1").arg(s.name);
    case MENU_CLASS_OPERATOR: return QString("&Edit Operator: %1").arg(s.name);
    case MENU_CLASS_CLASS: return QString("&Edit Class: %1").arg(s.name);
    // An object of the "other" kind may be editable, yet it has no caption of its own.
    default: return EDIT_NAME_CAPTION;
    }
}

QString DisplayCaption(const SelectedName& s) {
    return s.canDisplay ? QString(DISPLAY_NAMED_CAPTION).arg(s.name) : QString(DISPLAY_VARIABLE_CAPTION);
}

QString ChartCaption(const SelectedName& s) {
    return s.canChart ? QString(CHART_NAMED_CAPTION).arg(s.name) : QString(CHART_VARIABLE_CAPTION);
}

void UpdateEditMenuNames(TAPLShellText& window) {
    SelectedName none;
    // General captions come first, so an earlier selection's name does not stay on the menu while
    // the answer is awaited, or when the return below ends the update.
    window.EditNameKey->setText(EditCaption(none));
    window.EditDisplayItem->setText(DisplayCaption(none));
    window.EditChartItem->setText(ChartCaption(none));
    window.FillEditRecent({});
    const ShellController& control = window.shellController;
    if (!control.HasTask() || !window.EditNameKey->isEnabled()) return;
    QString selected = SelectedNameText(window.Contents->GetSelText());
    // A member of the class the window edits is named by its class.
    SelectedName member;
    if (const MemberTable* members = window.NameMembers(); members && !selected.isEmpty())
        member = QualifyMember(selected, *members);
    std::vector<std::string> saved = SavedWindowNames(control.WorkspaceName());
    QPointer<TAPLShellText> self(&window);
    // Each request takes a new number. If request 6 starts while 5 is pending, the answer to 5
    // finds 6 in the window and changes nothing.
    int mine = ++window.editMenuSerial;
    // The errand runs after this function has returned, so it captures copies; the window pointer
    // is only carried through the worker and tested back on the GUI thread.
    control.PostErrand([selected, member, saved, self, mine](APLTask& task) {
        SelectedName answer = member;
        // A member found in the window's own class table needs no question to the interpreter.
        if (answer.name.isEmpty() && !selected.isEmpty()) answer = AskSelectedName(task, selected);
        std::vector<QString> recent = AskRecentObjects(task, saved);
        PostToGuiThread([answer, recent, self, mine] {
            if (!self || self->editMenuSerial != mine) return;
            self->EditNameKey->setText(EditCaption(answer));
            self->EditDisplayItem->setText(DisplayCaption(answer));
            self->EditChartItem->setText(ChartCaption(answer));
            self->FillEditRecent(recent);
        });
    });
}

}  // namespace kovawin
