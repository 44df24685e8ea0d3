// The editors' decisions and their requests to the task.
#include "frontend/session/editor_controller.h"

#include "common/apl_chars.h"
#include "common/error_codes.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/task.h"
#include "frontend/session/clipboard_exchange.h"
#include "frontend/session/item_classes.h"
#include "frontend/session/print_services.h"
#include "frontend/session/tool_windows.h"

namespace kovawin {

// Turns a workspace name into an EditorLoad, and carries an editor's changes back to the
// interpreter. The free functions that take an APLTask reference and read it run on its worker:
// LoadEditorObject picks the text, class or array form, and the creating variants wrap it or
// LoadClass. The controllers hold no workspace data. Their Decide methods combine task state,
// fixPending_ and the window's facts into an enum, and the requests go out as errands through Ask,
// which brings a copied result back. A fix has an order to keep: DecideFix, then SendFix, whose
// answer clears fixPending_.
EditorOpening editor_opening;

namespace {

// Editors hold text with this line end, while the interpreter's text has APL_LINE_END, so
// LoadEditorObject converts before it counts lines.
constexpr char16_t LINE_END = u'\n';
constexpr char16_t APL_LINE_END = u'\r';
// The lines one answer of the interpreter's stopped lines covers.
constexpr int STOP_PIECE_LINES = 4095;
// The name classes between these (labels, system names, shared
// variables, groups) and those above a class name nothing an editor opens.
constexpr int FIRST_UNEDITABLE_CLASS = 4, LAST_UNEDITABLE_CLASS = 10;

// A dotted name for the array editor, on the worker: a class's field that
// holds a value (a character matrix only when asked for as a variable:
// otherwise its rows go to the function editor), or, asked for as a
// variable, one without a value or not yet in the class; a field of the
// instance a variable holds.  False, leaving `load` as it was, for
// anything else.
bool load_member_array(APLTask& task, EditorLoad& load, int dot, bool asArray) {
    // The owner is the part before the first point: for "A.B.C" it is "A", whatever follows.
    std::string owner = HostOfUnicode(load.name.left(dot));
    std::string host = HostOfUnicode(load.name);
    uint32_t entry = task.find_name(owner.c_str());
    int name_class = entry ? task.get_item_class(entry) & ITEM_CLASS_MASK : ITEM_CLASS_UNUSED;
    if (name_class == NAME_CLASS_CLASS) {
        std::string member = HostOfUnicode(load.name.mid(dot + 1));
        std::optional<MemberValue> value = task.get_member_value(owner.c_str(), member.c_str());
        // The refusal sends a character matrix back to LoadEditorObject, which goes on to load it
        // as text.
        if (value && !asArray && ArrayTypeWord(value->value.data()) == CHAR_MATRIX_WORD) return false;
        if (!value) {
            if (!asArray) return false;
            TaskResult<DefinitionInfo> info = task.get_definition_info(host.c_str(), false);
            // A failed query passes, since a member not yet in the class can still be opened as a
            // new variable. A successful one that reports another kind, such as a method, is
            // turned away.
            if (info.ok() && info.value.kind != DEFINITION_KIND_MEMBER_VARIABLE) return false;
        }
        // The class branch changes the load from here on, after its last false return, so a
        // refused member reaches the text path unmarked.
        load.dottedName = true;
        load.attributes = task.get_member_attributes(host.c_str());
        if (value) load.value = value->value;
    } else if (name_class == ITEM_CLASS_VARIABLE) {
        TaskResult<DefinitionInfo> info = task.get_definition_info(host.c_str(), false);
        if (!info.ok() || info.value.kind != DEFINITION_KIND_MEMBER_VARIABLE) {
            // The result is still true, with array set and no value, so LoadEditorObject stops
            // here and notAClass tells the array editor why.
            load.notAClass = load.name.left(dot);
        } else {
            load.instanceHandle = info.value.object;
            // The member follows the last point, not the first: for "V.A.B" the query on the whole
            // name gives the instance handle, and "B" is read within that instance.
            std::string member = HostOfUnicode(load.name.mid(load.name.lastIndexOf(u'.') + 1));
            load.value = task.get_variable(member.c_str(), load.instanceHandle);
        }
    } else {
        // Set even though the result is false: LoadCreatingClass looks at missingClass after the
        // load to learn whether a class has to be created.
        if (name_class == ITEM_CLASS_UNUSED) load.missingClass = load.name.left(dot);
        return false;
    }
    load.array = true;
    load.indexOrigin = task.get_index_origin();
    return true;
}

}  // namespace

MemberTable OwnerClassMembers(APLTask& task, const QString& member) {
    int dot = static_cast<int>(member.indexOf(u'.'));
    // Covers both no point (-1) and a leading point (0), where there is no owner name to look up.
    if (dot <= 0) return {};
    uint32_t owner = task.find_name(HostOfUnicode(member.left(dot)).c_str());
    if (owner == 0) return {};
    std::optional<ArrayCopy> table = task.get_value_by_index(owner);
    return table ? MemberTableOfRecord(*table) : MemberTable{};
}

// Tries the forms in a fixed order: a dotted array member, an undotted variable, a class, then
// text. Each earlier form returns at once, so fields of the later ones keep their defaults and the
// caller can tell the forms apart by array and classLoad.
EditorLoad LoadEditorObject(APLTask& task, const QString& name, int defaultKind, bool newAsArray) {
    EditorLoad load;
    // The cut name is used for all lookups below and is the one the editor receives, so the two
    // cannot differ for a name over the limit.
    load.name = name.left(EDIT_NAME_LIMIT);
    std::string host = HostOfUnicode(load.name);
    DefinitionText text = task.lookup_name(host.c_str(), false);
    load.kind = text.kind;
    // A point in first place is no owner, hence dot > 0. The member counts as a variable when both
    // newAsArray and EDIT_CHARACTERS are given; either alone leaves character matrices to the text
    // path.
    if (int dot = static_cast<int>(load.name.indexOf(u'.'));
        dot > 0 && load_member_array(task, load, dot, newAsArray && defaultKind == EDIT_CHARACTERS))
        return load;
    // A variable that is no character matrix goes to the array editor.
    if (!load.name.contains(u'.') && (text.kind == DEFINITION_KIND_NONE ||
                                      (newAsArray && defaultKind == EDIT_CHARACTERS && text.text.empty()))) {
        uint32_t entry = task.find_name(host.c_str());
        int name_class = entry ? task.get_item_class(entry) & ITEM_CLASS_MASK : ITEM_CLASS_UNUSED;
        // Returns before any value is read. With the limits 4 and 10, classes 4 to 10 stop here,
        // as does anything above ITEM_CLASS_CLASS.
        if ((name_class >= FIRST_UNEDITABLE_CLASS && name_class <= LAST_UNEDITABLE_CLASS) || name_class > ITEM_CLASS_CLASS) {
            load.array = true;
            load.uneditableClass = true;
            return load;
        }
        // The second half is a new name asked for as a variable: it has a definition kind with
        // empty text but no entry in use. A name that is unused and has no kind falls through to
        // the return below.
        if (name_class == ITEM_CLASS_VARIABLE || (name_class == ITEM_CLASS_UNUSED && text.kind != DEFINITION_KIND_NONE)) {
            load.array = true;
            load.indexOrigin = task.get_index_origin();
            if (entry && name_class == ITEM_CLASS_VARIABLE) {
                load.editable = task.is_editable(entry);
                // A variable the interpreter will not let be edited keeps an empty value, so
                // editable must be looked at before a missing value is taken for a new variable.
                if (load.editable) load.value = task.get_value_plain(entry);
            }
            return load;
        }
    }
    // Functions the interpreter does not give out and unknown names leave here, with kind still
    // DEFINITION_KIND_NONE and no text.
    if (text.kind == DEFINITION_KIND_NONE) return load;
    // A class opens in the class editor.
    if (text.kind == DEFINITION_KIND_OBJECT && !load.name.contains(u'.')) {
        load.classLoad = std::make_shared<const ClassLoad>(LoadClass(task, load.name));
        return load;
    }
    load.text = UnicodeOfApl(text.text);
    // Must come before the count of LINE_END below, which would otherwise find no lines and ask
    // for too few stops.
    load.text.replace(APL_LINE_END, LINE_END);
    // A member of a class: its attributes, and its class's members for
    // the colours.
    if (int dot = static_cast<int>(load.name.indexOf(u'.')); dot > 0) {
        if (load.kind == EDIT_METHOD || load.kind == EDIT_MEMBER_VARIABLE)
            load.attributes = task.get_member_attributes(host.c_str());
        load.members = OwnerClassMembers(task, load.name);
    }
    if ((load.kind == EDIT_FUNCTION || load.kind == EDIT_METHOD) && !load.text.isEmpty()) {
        // One answer covers at most STOP_PIECE_LINES lines: a longer
        // function is asked in pieces.
        const int body = static_cast<int>(load.text.count(LINE_END));
        if (body < STOP_PIECE_LINES) {
            // The largest body taken here is 4094, which asks for 4096, the same size as
            // STOP_PIECE_LINES + 1 in the pieces below.
            auto stops = task.get_stop_lines(host.c_str(), body + 2);
            if (stops.ok()) load.stops.insert(stops.value.begin(), stops.value.end());
        } else {
            for (int first = 1; first <= body; first += STOP_PIECE_LINES) {
                auto stops = task.get_stop_lines_from(host.c_str(), first, STOP_PIECE_LINES + 1);
                if (!stops.ok()) {
                    // One failed piece discards the earlier ones, so the editor shows no stops
                    // rather than part of them as if they were complete.
                    load.stops.clear();
                    break;
                }
                load.stops.insert(stops.value.begin(), stops.value.end());
            }
        }
    }
    load.names.Fill(task, NameClassCache::NamesOf(load.text));
    return load;
}

EditorLoad LoadCreatingClass(APLTask& task, const QString& name, int defaultKind, bool newAsArray,
                             ClassCreator create, int& refusal) {
    EditorLoad load = LoadEditorObject(task, name, defaultKind, newAsArray);
    // A refusal of 0 covers three cases: no class was missing, there is no creator, or the class
    // was made.
    refusal = load.missingClass.isEmpty() || !create ? 0 : create(task, load.missingClass);
    if (refusal != 0 || load.missingClass.isEmpty()) return load;
    // The first load was read while the class did not exist, so it lacks the member table and may
    // have taken the wrong form; it is read afresh instead of patched.
    return LoadEditorObject(task, name, defaultKind, newAsArray);
}

EditorLoad LoadClassCreating(APLTask& task, const QString& name, ClassCreator create, int& refusal) {
    EditorLoad load;
    load.name = name.left(EDIT_NAME_LIMIT);
    load.kind = DEFINITION_KIND_OBJECT;
    refusal = 0;
    ClassLoad reading = LoadClass(task, load.name);
    // The user is asked about a name only if it is undefined and valid. An invalid one keeps its
    // first reading, which the class editor then refuses itself.
    if (reading.nameClass == NAME_CLASS_UNDEFINED && create && IsValidAplName(AplOfUnicode(load.name).c_str(), false)) {
        refusal = create(task, load.name);
        // Returns with classLoad null, so callers must test refusal before they use the load.
        if (refusal != 0) return load;
        reading = LoadClass(task, load.name);
    }
    load.classLoad = std::make_shared<const ClassLoad>(std::move(reading));
    return load;
}

void LoadObjectsLater(APLTask& task, const QStringList& names, ClassCreator create,
                      std::function<void(const std::vector<EditorLoad>&)> then, int defaultKind) {
    // Capturing the reference by value would copy the task, so the errand holds a pointer; the
    // task has to outlive the errand.
    APLTask* t = &task;
    // All names share one errand, so their loads stay in order and arrive together.
    task.PostErrand([t, names, create, then, defaultKind] {
        std::vector<EditorLoad> loads;
        for (const QString& name : names) {
            int refusal = 0;
            EditorLoad load = defaultKind == EDIT_CLASS
                                  ? LoadClassCreating(*t, name, create, refusal)
                                  : LoadCreatingClass(*t, name, EDIT_FUNCTION, false, create, refusal);
            if (refusal == 0) loads.push_back(std::move(load));
        }
        // Called once even when every name was refused, so the receiver must accept an empty
        // vector.
        PostToGuiThread([then, loads] { then(loads); });
    });
}

QStringList NamesOfBlock(const std::string& block, int rows, int width) {
    QStringList names;
    if (rows <= 0 || width <= 0) return names;
    for (int r = 0; r < rows; ++r) {
        // Widened before multiplying, so a large block cannot overflow int. With width 8, row 2
        // starts at 16.
        size_t start = size_t(r) * size_t(width);
        // A block shorter than rows times width ends the list early; substr would throw for a
        // start past the end.
        if (start >= block.size()) break;
        std::string row = block.substr(start, std::min<size_t>(size_t(width), EDIT_DIALOG_NAME_LIMIT));
        // Without a blank, find gives npos and the whole row is kept. A row that begins with a
        // blank becomes empty and is dropped.
        row = row.substr(0, row.find(char(APL_BLANK)));
        if (!row.empty()) names << UnicodeOfApl(row);
    }
    return names;
}

QStringList ListNames(APLTask& task, int kind) {
    NameCount count = task.count_names(kind);
    // Asks for no text block when the kind has no names.
    if (count.count <= 0 || count.longest <= 0) return {};
    return NamesOfBlock(task.get_text_block(kind, count.count, count.longest), count.count, count.longest);
}

int CreateClass(APLTask& task, const QString& className, const QString& parent) {
    return task.create_class(HostOfUnicode(className).c_str(), HostOfUnicode(parent).c_str());
}

bool InterpreterIdle(const APLTask* task) {
    // Both tests are needed: waiting for input does not by itself mean that no busy bit is set.
    return task && task->IsAwaitingInput() && (task->Status().state & TASK_BUSY_STATE_BITS) == 0;
}

void ServeUntilClosed(APLTask& task, const std::atomic<bool>& closed) {
    // The flag is read between signals, so whoever sets closed must also wake the worker, or it
    // stays in WaitSignal.
    while (!closed.load() && !task.end_session_requested) {
        task.WaitSignal();
        task.RunErrand();
    }
}

void WakeServingWorker(APLTask* task) {
    if (task) task->PostErrand([] {});
}

// ---- The controllers ----

TaskController::TaskController(std::function<APLTask*()> task, QObject* parent)
    : QObject(parent), task_(std::move(task)) {}

// Asked anew on each call because the task can go away; methods that use it more than once keep
// the pointer in a local.
APLTask* TaskController::Task() const { return task_ ? task_() : nullptr; }

// An interpreter waiting for this editor counts as ready without the idle test, as its worker is
// serving the editor's errands.
bool TaskController::CanSend(bool engineWaits) const { return engineWaits || InterpreterIdle(Task()); }

QString TaskController::WorkspaceName() const {
    APLTask* task = Task();
    return task ? UnicodeOfHost(task->get_workspace_name()) : QString();
}

FixDecision TaskController::DecideFix(bool engineWaits) const {
    // Tested before the busy state, so a second fix during a pending one is dropped silently
    // rather than refused with a message.
    if (!Task() || fixPending_) return FixDecision::Hold;
    return CanSend(engineWaits) ? FixDecision::Send : FixDecision::Busy;
}

CloseDecision TaskController::DecideClose(bool changed, bool engineWaits) const {
    // Without a task there is nothing to save to, so even a changed window closes without a
    // question.
    if (!changed || !Task()) return CloseDecision::Close;
    return CanSend(engineWaits) ? CloseDecision::AskSave : CloseDecision::AskAbandon;
}

// The closed flag that ServeUntilClosed reads must be set before this call, or the worker wakes,
// finds it clear and waits again.
void TaskController::Closed(bool engineWaits) const {
    if (engineWaits) WakeServingWorker(Task());
}

BreakpointDecision EditorController::DecideBreakpoint(const BreakpointFacts& facts) const {
    if (!facts.holdsDefinition || facts.line < 1 || facts.line >= facts.lineCount || !Task())
        return BreakpointDecision::Ignore;
    // Busy comes before the header and change tests, so the user is not asked to save a text that
    // could not be sent now.
    if (!CanSend(facts.engineWaits)) return BreakpointDecision::Busy;
    if (!facts.headerValid) return BreakpointDecision::HeaderInvalid;
    return facts.modified ? BreakpointDecision::SaveFirst : BreakpointDecision::Toggle;
}

ClassReload EditorController::DecideClassReload(const ClassLoad& load, const ChangeStamp& stamp, bool fromHere,
                                                bool modified, bool sameName) {
    if (load.nameClass == NAME_CLASS_UNDEFINED) return ClassReload::CloseWindow;
    const bool same = load.changeStamp.time == stamp.time && load.changeStamp.date == stamp.date;
    // Unsaved changes win over any new reading. After the window's own fix an equal stamp does not
    // keep the old one: fromHere with no changes gives Adopt or Rebuild.
    if ((same && !fromHere) || modified) return ClassReload::Keep;
    return sameName ? ClassReload::Adopt : ClassReload::Rebuild;
}

const char* EditorController::ReparentRefusal(int code) {
    return code == ERR_DOMAIN ? REPARENT_DESCENDANT : REPARENT_FAILED;
}

void EditorController::SendFix(FixRequest request, std::function<void(int code, int line)> answer) {
    // Blocks further fixes until the answer arrives. Callers need FixDecision::Send first: without
    // a task Ask posts nothing, and the flag is cleared nowhere but in the answer.
    fixPending_ = true;
    Ask<DefineResult>(
        [request = std::move(request)](APLTask& task) {
            const char* name = request.name.c_str();
            DefineResult result = task.define_from_text(request.text.c_str(), request.mode, name);
            // Stops and attributes belong to the new definition, so they follow it and are skipped
            // when it is refused. Their own results are not reported; the answer carries the
            // definition's code.
            if (result.code == 0)
                for (int line : request.stops) task.set_stop_line(name, line, true);
            if (result.code == 0 && request.attributes >= 0) task.set_member_attributes(name, request.attributes);
            return result;
        },
        [this, answer = std::move(answer)](const DefineResult& result) {
            // Cleared before the callback, which may therefore decide on and send another fix at
            // once.
            fixPending_ = false;
            if (answer) answer(result.code, result.line);
        });
}

void EditorController::SetStop(const QString& name, int line, bool on) {
    APLTask* task = Task();
    if (!task) return;
    std::string host = HostOfUnicode(name);
    // Posted directly rather than through Ask, as no result is awaited. The errand owns the
    // converted name, since it runs after this method has returned.
    task->PostErrand([task, host, line, on] { task->set_stop_line(host.c_str(), line, on); });
}

void EditorController::AskNameClasses(const QStringList& names, NameClassCache known,
                                      std::function<void(const NameClassCache&)> answer) {
    // The errand fills its own copy of the cache, hence mutable; the caller's cache stays
    // untouched until the answer hands over the filled one.
    Ask<NameClassCache>(
        [names, known](APLTask& task) mutable {
            known.Fill(task, names);
            return known;
        },
        std::move(answer));
}

void EditorController::LoadMember(const QString& member, std::function<void(const EditorLoad&)> answer) {
    // Uses the default arguments, so a member holding a character matrix comes back as text, not
    // as an array.
    Ask<EditorLoad>([member](APLTask& task) { return LoadEditorObject(task, member); }, std::move(answer));
}

void EditorController::LoadExternalMethod(const QString& dotted,
                                          std::function<void(int attributes, const QString&)> answer) {
    using Reading = std::pair<int, QString>;
    Ask<Reading>(
        [dotted](APLTask& task) {
            std::string host = HostOfUnicode(dotted);
            int attributes = task.get_member_attributes(host.c_str());
            DefinitionText text = task.lookup_name(host.c_str(), true);
            QString description = EXTERNAL_METHOD_TEXT;
            if (text.kind != DEFINITION_KIND_NONE) {
                QString definition = UnicodeOfApl(text.text);
                int lamp = static_cast<int>(definition.indexOf(u'⍝'));
                // For a definition "F ⍝ opens" the description is " opens", blank included, cut to
                // the limit. A definition without ⍝ gives an empty description; the standard text
                // stands for no definition at all.
                description = lamp < 0 ? QString() : definition.mid(lamp + 1, EXTERNAL_METHOD_TEXT_LIMIT);
            }
            return Reading{attributes, description};
        },
        [answer = std::move(answer)](const Reading& reading) { answer(reading.first, reading.second); });
}

void EditorController::SetMemberAttributes(const QString& name, int attributes, std::function<void(int code)> answer) {
    Ask<int>(
        [host = HostOfUnicode(name), attributes](APLTask& task) {
            return task.set_member_attributes(host.c_str(), attributes);
        },
        [answer = std::move(answer)](const int& code) {
            if (answer) answer(code);
        });
}

void EditorController::LoadValueText(const ArrayCopy& value, std::function<void(const QString&)> answer) {
    // The value is copied into the errand, so the caller may change or drop its record before the
    // worker renders it.
    Ask<QString>(
        [value](APLTask& task) {
            if (value.empty()) return QString();
            ArrayText text = task.array_text_form(value.data(), CLIPBOARD_FORM_UNICODE);
            return text.code == 0 ? UnicodeOfRendering(text.text) : QString();
        },
        std::move(answer));
}

void EditorController::ListClasses(std::function<void(const QStringList&)> answer) {
    ListNamesOf(LIST_CLASSES, std::move(answer));
}

void EditorController::ListNamesOf(int kind, std::function<void(const QStringList&)> answer) {
    Ask<QStringList>([kind](APLTask& task) { return ListNames(task, kind); }, std::move(answer));
}

void EditorController::ChangeClass(const QString& className, std::function<int(APLTask&)> change,
                                   std::function<void(int code, const ClassLoad&)> answer) {
    using ClassAnswer = std::pair<int, ClassLoad>;
    Ask<ClassAnswer>(
        [className, change = std::move(change)](APLTask& task) {
            // The class is read again in the same errand, after the change and also when it was
            // refused, so the window gets the state that goes with the code. The answer must be
            // callable, as the wrapper below does not test it.
            const int code = change(task);
            return ClassAnswer{code, LoadClass(task, className)};
        },
        [answer = std::move(answer)](const ClassAnswer& result) { answer(result.first, result.second); });
}

void EditorController::EraseMember(const QString& className, const QString& member,
                                   std::function<void(int code, const ClassLoad&)> answer) {
    const std::string cls = HostOfUnicode(className), name = HostOfUnicode(member);
    ChangeClass(
        className, [cls, name](APLTask& task) { return task.delete_member(cls.c_str(), name.c_str()); },
        std::move(answer));
}

void EditorController::Reparent(const QString& className, const QString& parent,
                                std::function<void(int code, const ClassLoad&)> answer) {
    // Both names are converted here and captured as strings; their c_str pointers are taken only
    // on the worker, while the errand holds them.
    const std::string cls = HostOfUnicode(className), base = HostOfUnicode(parent);
    ChangeClass(
        className, [cls, base](APLTask& task) { return task.set_class_parent_by_name(cls.c_str(), base.c_str()); },
        std::move(answer));
}

void EditorController::ReloadClass(const QString& className, std::function<void(const ClassLoad&)> answer) {
    Ask<ClassLoad>([className](APLTask& task) { return LoadClass(task, className); }, std::move(answer));
}

void EditorController::OpenArrayEditor(const EditorLoad& load, int& result) const {
    // The service pointer is tested as well as the task; if either is null, result keeps the value
    // the caller gave it.
    if (APLTask* task = Task(); task && tool_windows.show_array_editor)
        tool_windows.show_array_editor(*task, load, false, result, nullptr);
}

bool EditorController::PrintClass(const QString& className, QWidget* text, const QString& title,
                                  std::function<void(int)> done) const {
    APLTask* task = Task();
    // Without a task the && ends first, so done is neither moved nor called.
    return task && PrintClassSummary(className, text, title, *task, std::move(done));
}

void EditorController::EditNames(const QStringList& names, int defaultKind) const {
    // edit_names is null until the editor windows register it; before that the request is dropped.
    if (APLTask* task = Task(); task && editor_opening.edit_names) editor_opening.edit_names(*task, names, defaultKind);
}

}  // namespace kovawin
