// The common dialogs and the message box (see qwi_dialogs.h).
#include "frontend/guisys/qwi_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "frontend/core/array_values.h"
#include "frontend/core/task.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_buttons.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// The limit handed to text_value for captions, file names, filters and the default extension. The
// message box's text and caption are read with WholeText and take no limit.
constexpr uint32_t DIALOG_TEXT_LIMIT = 1023;
// Applies both when "directory" is set and when a folder is picked in the dialog, so neither way
// stores a longer name.
constexpr uint32_t DIRECTORY_LIMIT = 259;
constexpr char DEFAULT_DIRECTORY_TITLE[] = "Select a directory";
// A worker waiting for a dialog looks for an attention this often.
constexpr std::chrono::milliseconds WAIT_SLICE{100};

// OpenFile and SaveFile style bits.
constexpr int OPEN_MULTIPLE = 1;
constexpr int FIXED_SIZE = 2;
constexpr int SAVE_CONFIRM_OVERWRITE = 4;
constexpr int OPEN_FILE_MUST_EXIST = 32;
// Mask of bits 1 to 32 for OpenFile. A "style" of 100 (64 + 32 + 4) is stored as 36.
constexpr int OPEN_STYLE_BITS = 63;
// Mask for SaveFile, 30 in all. It leaves out OPEN_MULTIPLE and OPEN_FILE_MUST_EXIST, so a "style"
// of 37 (32 + 4 + 1) is stored as 4.
constexpr int SAVE_STYLE_BITS = 2 + 4 + 8 + 16;
// ChooseColor: the custom colours A to P.
constexpr int CUSTOM_COLOURS = 16;
// %1 is the letter of the colour and %2 its value in hex. Filled with an empty second part it
// gives the prefix, such as "ColorC=", by which an entry is looked up.
constexpr char CUSTOM_ENTRY[] = "Color%1=%2";

// Message-box button sets, icons and answers.
constexpr int MSGBOX_STYLES = 6;
// Not an index into ICONS, so MakeDialog has to test for it before indexing.
constexpr int MSGBOX_ICON_NONE = -1;
// Must stay the last index of ICONS: the setter's range check against it is what keeps MakeDialog
// inside the array.
constexpr int MSGBOX_ICON_LAST = 3;
constexpr int MSGBOX_DEFAULT_LAST = 4;
// Indexed by the message box's "style", 0 to 5, and kept in step with BUTTON_ORDER below. The box
// gets its buttons from here and its default button from there, so a change to one set needs the
// same change in the other.
const QMessageBox::StandardButtons BUTTON_SETS[MSGBOX_STYLES] = {
    QMessageBox::Ok,
    QMessageBox::Ok | QMessageBox::Cancel,
    QMessageBox::Retry | QMessageBox::Cancel,
    QMessageBox::Yes | QMessageBox::No,
    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
    QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
};
// The buttons of each set in their order, for "default".
const std::vector<QMessageBox::StandardButton> BUTTON_ORDER[MSGBOX_STYLES] = {
    {QMessageBox::Ok},
    {QMessageBox::Ok, QMessageBox::Cancel},
    {QMessageBox::Retry, QMessageBox::Cancel},
    {QMessageBox::Yes, QMessageBox::No},
    {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
    {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
};
const QMessageBox::Icon ICONS[] = {QMessageBox::Critical, QMessageBox::Warning, QMessageBox::Information,
                                   QMessageBox::Question};
struct Answer {
    QMessageBox::StandardButton button;
    int number;
};
// The number "show" gives for each button. A button added to a set needs an entry here, or
// QwiMsgBox::Finish falls through to its answer for a box closed without a button.
constexpr Answer ANSWERS[] = {{QMessageBox::Ok, 1},    {QMessageBox::Cancel, 2}, {QMessageBox::Abort, 3},
                              {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}, {QMessageBox::Yes, 6},
                              {QMessageBox::No, 7}};

int text_value(const uint8_t* value, uint32_t limit, QString& text) {
    return BoundedText(value, limit, text, CarriageReturns::AsLineEnds);
}

// The reverse of text_value: line ends go back to carriage returns. The text is taken by value, so
// the replacement leaves the object's stored string alone.
int text_result(QString text, uint8_t* area, uint32_t size) {
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return MakeCharVector(area, AplOfUnicode(text).c_str(), size);
}

// "colour" of the font and colour dialogs: the first number is the chosen
// colour (the default is black); the second is ignored.
template <class C>
int set_chosen_colour(C& dialog, int, const uint8_t* value) {
    int32_t first = 0, second = 0;
    if (!value) return DOMAIN;
    if (int rc = ParseColourPair(value, first, second)) return rc;
    // A first number that is not given leaves the colour as it was and still succeeds.
    if (first != COLOUR_NOT_GIVEN) dialog.foreColour = first == COLOUR_DEFAULT ? 0 : first;
    return OK;
}

// Shows the dialog without running a nested event loop, so it returns while the dialog is still
// open. The result arrives later through the dialog's finished signal, which OpenedDialog::Show
// connects.
void default_runner(QDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

}  // namespace

namespace kovawin {

// A replaceable hook: Show starts each dialog through this pointer, so another runner can be put
// in place of the default one.
GuiDialogRunner RunGuiDialog = default_runner;

// The cases must match those of ConstructDialogObject, which returns null for an id it does not
// list.
bool IsDialogClass(int id) {
    switch (id) {
        case CLASS_MSGBOX: case CLASS_OPENFILE: case CLASS_SAVEFILE: case CLASS_CHOOSEDIR: case CLASS_CHOOSEFONT:
        case CLASS_CHOOSECOLOUR: return true;
        default: return false;
    }
}

QwiObj* ConstructDialogObject(int id, APLTask* task, const std::string& name, QwiObj* parent) {
    switch (id) {
        case CLASS_MSGBOX: return new QwiMsgBox(task, name, parent);
        case CLASS_OPENFILE: return new QwiDlgFile(task, name, parent, false);
        case CLASS_SAVEFILE: return new QwiDlgFile(task, name, parent, true);
        case CLASS_CHOOSEDIR: return new QwiDlgDirectory(task, name, parent);
        case CLASS_CHOOSEFONT: return new QwiDlgFont(task, name, parent);
        case CLASS_CHOOSECOLOUR: return new QwiDlgColour(task, name, parent);
        default: return nullptr;
    }
}

// Waits on the calling worker until the shown dialog is done, then has the GUI thread collect the
// answer. It must not run on the GUI thread, which has to stay free to work the dialog being
// waited for. With no dialog shown it gives DOMAIN at once.
int AwaitShownDialog(QwiSystem* system, const std::function<bool()>& interrupted, uint8_t* area) {
    std::shared_ptr<ShownDialog> shown;
    {
        std::lock_guard guard(system->lock);
        shown = system->shownDialog;
    }
    if (!shown) return DOMAIN;
    bool stopped = false;
    for (;;) {
        {
            std::unique_lock hold(shown->lock);
            // Checked before waiting as well as after: the dialog may have closed already, and its
            // notification would then have gone by with nobody waiting.
            if (shown->done) break;
            shown->finished.wait_for(hold, WAIT_SLICE);
            if (shown->done) break;
        }
        // The wait ends at least every 100 ms so that an attention is noticed. It does not leave
        // the loop: it asks once for the dialog to be rejected, and the finished signal that
        // follows sets done and ends the wait in the normal way.
        if (!stopped && interrupted()) {
            stopped = true;
            // Widgets may only be touched on the GUI thread. The record is captured by value so it
            // stays alive for the routine, and done is tested again there because the user may
            // have closed the dialog in the meantime.
            RunOnGuiThread([shown] {
                if (shown->dialog && !shown->done) shown->dialog->reject();
            });
        }
    }
    int rc = DOMAIN;
    // Runs after an interrupt too, since this is what frees the system's dialog slot and deletes
    // the dialog. The routine writes rc by reference, so the call must not return before the
    // routine has run.
    RunOnGuiThread([&] { rc = FinishShownDialog(system, area); });
    return stopped ? INTERRUPT : rc;
}

int FinishShownDialog(QwiSystem* system, uint8_t* area) {
    std::shared_ptr<ShownDialog> shown;
    {
        std::lock_guard guard(system->lock);
        // The swap empties the slot under the lock, so one caller gets the record and a second
        // call finds nothing and gives DOMAIN. Until the slot is empty, Show refuses another
        // dialog.
        shown.swap(system->shownDialog);
    }
    if (!shown || !shown->done) return DOMAIN;
    QDialog* dialog = shown->dialog;
    shown->dialog = nullptr;
    DialogFinish finish;
    finish.swap(shown->finish);
    // The finish routine is gone if the object called Forget in the meantime; the answer is then
    // 0, as for a cancelled dialog, and the dialog is still deleted below.
    int answer = finish && dialog ? finish(*dialog, shown->result) : 0;
    // Deletion is left to the event loop, so events or signal handlers of the dialog still in
    // progress do not find it destroyed under them.
    if (dialog) dialog->deleteLater();
    // With an area the answer is written there as an integer scalar and the return value is that
    // call's result code; without one the answer itself is returned.
    return area ? MakeIntegerScalar(area, answer) : answer;
}

// Turns pairs of description and patterns into Qt's filter form: "Text|*.txt;*.md|All|*" gives
// "Text (*.txt *.md)" and "All (*)". A last part without a partner is dropped, so a trailing bar
// does no harm and an empty filter gives an empty list.
QStringList NameFiltersOf(const QString& filter) {
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

}  // namespace kovawin

// The base of the dialog classes.

QwiCommonDialog::QwiCommonDialog(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    name = object_name;
}

const QwiMemberTable& QwiCommonDialog::Members() {
    using M = QwiCommonDialog;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(), {
                                {MEMBER_SHOW, MemberType::Any,
                                 [](M& d, int, uint8_t*, uint32_t) {
                                     // MakeDialog has built the dialog before Show can refuse it,
                                     // so Show takes ownership in either case. The finish routine
                                     // refers to this object, so it must be dropped with Forget
                                     // before the object goes away.
                                     return d.opened_.Show(
                                         d.System(), d.MakeDialog(),
                                         [&d](QDialog& dialog, int result) { return d.Finish(dialog, result); });
                                 }},
                            });
    return table;
}

// The dialog an object opened.

int OpenedDialog::Show(QwiSystem* system, QDialog* dialog, DialogFinish finish) {
    // One dialog at a time for the whole system, whichever object opened it. The refused dialog
    // was never shown and has no other owner, so it is deleted here.
    if (system->shownDialog) {
        delete dialog;
        return DOMAIN;
    }
    Forget();
    shown_ = std::make_shared<ShownDialog>();
    shown_->dialog = dialog;
    shown_->finish = std::move(finish);
    // The signal handler holds the record weakly. This object and the system are its owners; once
    // both have let go, a late finished signal finds nothing to update.
    std::weak_ptr<ShownDialog> record = shown_;
    QObject::connect(dialog, &QDialog::finished, [record](int result) {
        auto shown = record.lock();
        if (!shown) return;
        {
            std::lock_guard hold(shown->lock);
            // The first result stands; a second finished signal must not change one that a worker
            // may already be reading.
            if (shown->done) return;
            shown->done = true;
            shown->result = result;
        }
        // Sent after the lock is released, so the woken worker does not at once block on it.
        shown->finished.notify_all();
    });
    {
        // The record is connected and published before the dialog is started. A runner that closes
        // the dialog before it returns therefore still leaves a result to be collected.
        std::lock_guard guard(system->lock);
        system->shownDialog = shown_;
    }
    RunGuiDialog(*dialog);
    // Says only that the dialog is up. The answer comes later, from FinishShownDialog.
    return DIALOG_SHOWN;
}

void OpenedDialog::Forget() {
    // A dialog still open ends as cancelled; its waiting worker finds no
    // routine to run.
    if (!shown_) return;
    QDialog* dialog = nullptr;
    {
        std::lock_guard hold(shown_->lock);
        // Cleared first because the routine refers to the object that is letting go.
        // FinishShownDialog then skips it and answers 0.
        shown_->finish = nullptr;
        // A dialog that is already done is not rejected again; FinishShownDialog still finds it in
        // the record and deletes it.
        dialog = shown_->done ? nullptr : shown_->dialog;
    }
    shown_.reset();
    // Must come after the lock is released: reject emits finished, whose handler takes the same
    // lock. The system's own reference keeps the record alive for the waiting worker although this
    // object's is gone.
    if (dialog) dialog->reject();
}

// OpenFile and SaveFile.

QwiDlgFile::QwiDlgFile(APLTask* owner, const std::string& object_name, QwiObj* parent_object, bool save_dialog)
    : QwiCommonDialog(owner, object_name, parent_object), save(save_dialog) {
    classId = save ? CLASS_SAVEFILE : CLASS_OPENFILE;
}

QDialog* QwiDlgFile::MakeDialog() {
    auto* dialog = new QFileDialog(nullptr, caption, folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save) {
        dialog->setFileMode(QFileDialog::AnyFile);
        // The sense is reversed: Qt asks before overwriting unless told not to, so the option is
        // set when the style bit is absent.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, !(style & SAVE_CONFIRM_OVERWRITE));
    } else if (style & OPEN_MULTIPLE) {
        // This mode accepts existing files only, so with OPEN_MULTIPLE the must-exist bit makes no
        // difference.
        dialog->setFileMode(QFileDialog::ExistingFiles);
    } else {
        dialog->setFileMode(style & OPEN_FILE_MUST_EXIST ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    QStringList filters = NameFiltersOf(filter);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        // "filterindex" counts from 1. A value of 0 or one past the last filter is kept in the
        // object but leaves the dialog on its own choice.
        if (filterIndex >= 1 && filterIndex <= filters.size()) dialog->selectNameFilter(filters[filterIndex - 1]);
    }
    if (!defaultExtension.isEmpty()) dialog->setDefaultSuffix(defaultExtension);
    if (!fileName.isEmpty()) dialog->selectFile(fileName);
    dialog->setSizeGripEnabled(!(style & FIXED_SIZE));
    return dialog;
}

// A cancelled dialog changes nothing in the object. An accepted one stores the choice back into
// the settings, so the next "show" starts from it.
int QwiDlgFile::Finish(QDialog& dialog, int result) {
    if (result != QDialog::Accepted) return 0;
    auto& files_dialog = static_cast<QFileDialog&>(dialog);
    files = files_dialog.selectedFiles();
    fileName = files.isEmpty() ? QString() : files.first();
    qsizetype index = files_dialog.nameFilters().indexOf(files_dialog.selectedNameFilter());
    // Back to counting from 1. With no filters set the lookup may give -1, and the old number then
    // stays.
    if (index >= 0) filterIndex = int(index) + 1;
    return 1;
}

const QwiMemberTable& QwiDlgFile::Members() {
    using M = QwiDlgFile;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiCommonDialog::Members(),
        {
            {MEMBER_CAPTION, MemberType::Text,
             [](M& d, int, uint8_t* area, uint32_t size) { return text_result(d.caption, area, size); },
             [](M& d, int, const uint8_t* value) { return text_value(value, DIALOG_TEXT_LIMIT, d.caption); }},
            {MEMBER_FILE, MemberType::Any,
             [](M& d, int, uint8_t* area, uint32_t size) {
                 // Only an OpenFile with OPEN_MULTIPLE gives a nested vector, with one item for
                 // each chosen file, even when there is just one. In the other cases the result is
                 // a plain name.
                 if (d.save || !(d.style & OPEN_MULTIPLE)) return text_result(d.fileName, area, size);
                 if (d.files.isEmpty()) return MakeCharVector(area, "", size);
                 std::vector<Record> items;
                 for (const QString& f : d.files) items.push_back(CharRecord(AplOfUnicode(f)));
                 return WriteRecord(NestedRecord(items), area, size);
             },
             [](M& d, int, const uint8_t* value) {
                 QString text;
                 // Read into a local first, so that a refused value leaves folder, name and files
                 // as they were.
                 if (int rc = text_value(value, DIALOG_TEXT_LIMIT, text)) return rc;
                 // A name that ends with a folder separator names the folder
                 // the dialog opens in.
                 if (text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\'))) {
                     // "/data/" sets the folder and clears the name, while "/data/a.txt" sets the
                     // name and keeps the folder set earlier.
                     d.folder = text;
                     d.fileName.clear();
                 } else {
                     d.fileName = text;
                 }
                 // The files chosen earlier no longer apply. With OPEN_MULTIPLE, "file" reads as
                 // empty until a dialog is accepted again, even though a name has just been set.
                 d.files.clear();
                 return OK;
             }},
            {MEMBER_FILTER, MemberType::Text,
             [](M& d, int, uint8_t* area, uint32_t size) { return text_result(d.filter, area, size); },
             [](M& d, int, const uint8_t* value) { return text_value(value, DIALOG_TEXT_LIMIT, d.filter); }},
            {MEMBER_FILTERINDEX, MemberType::Integer,
             IntegerGetter<M>([](M& d) { return d.filterIndex; }),
             [](M& d, int, const uint8_t* value) { return ReadOneInteger(value, d.filterIndex); }},
            {MEMBER_DEFAULT, MemberType::Text,
             [](M& d, int, uint8_t* area, uint32_t size) { return text_result(d.defaultExtension, area, size); },
             [](M& d, int, const uint8_t* value) { return text_value(value, DIALOG_TEXT_LIMIT, d.defaultExtension); }},
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& d) { return d.style; }),
             IntegerSetter<M>([](M& d, int32_t bits) {
                 d.style = bits & (d.save ? SAVE_STYLE_BITS : OPEN_STYLE_BITS);
             })},
        });
    return table;
}

// ChooseDir.

QwiDlgDirectory::QwiDlgDirectory(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiCommonDialog(owner, object_name, parent_object) {
    classId = CLASS_CHOOSEDIR;
}

QDialog* QwiDlgDirectory::MakeDialog() {
    // The default title goes to the dialog only; "caption" still reads back as empty.
    auto* dialog = new QFileDialog(nullptr, caption.isEmpty() ? QString::fromLatin1(DEFAULT_DIRECTORY_TITLE) : caption,
                                   directory);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return dialog;
}

int QwiDlgDirectory::Finish(QDialog& dialog, int result) {
    if (result != QDialog::Accepted) return 0;
    QStringList chosen = static_cast<QFileDialog&>(dialog).selectedFiles();
    // A folder name over the limit answers 0, just like a cancelled dialog, and the earlier
    // directory stays.
    if (chosen.isEmpty() || chosen.first().size() > qsizetype(DIRECTORY_LIMIT)) return 0;
    directory = chosen.first();
    return 1;
}

const QwiMemberTable& QwiDlgDirectory::Members() {
    using M = QwiDlgDirectory;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiCommonDialog::Members(),
        {
            {MEMBER_CAPTION, MemberType::Text,
             [](M& d, int, uint8_t* area, uint32_t size) { return text_result(d.caption, area, size); },
             [](M& d, int, const uint8_t* value) { return text_value(value, DIALOG_TEXT_LIMIT, d.caption); }},
            {MEMBER_DIRECTORY, MemberType::Text,
             [](M& d, int, uint8_t* area, uint32_t size) { return text_result(d.directory, area, size); },
             [](M& d, int, const uint8_t* value) { return text_value(value, DIRECTORY_LIMIT, d.directory); }},
        });
    return table;
}

// ChooseFont.

QwiDlgFont::QwiDlgFont(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiCommonDialog(owner, object_name, parent_object), fontHolder_(new QWidget) {
    // The font lives in a widget that this object owns and does not show. It has no parent to
    // delete it, so the destructor does.
    classId = CLASS_CHOOSEFONT;
}

QwiDlgFont::~QwiDlgFont() { delete fontHolder_; }

QDialog* QwiDlgFont::MakeDialog() {
    auto* dialog = new QFontDialog(fontHolder_->font());
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    if (style & 32) dialog->setOption(QFontDialog::MonospacedFonts);
    if (style & 64) dialog->setOption(QFontDialog::ScalableFonts);
    return dialog;
}

int QwiDlgFont::Finish(QDialog& dialog, int result) {
    if (result != QDialog::Accepted) return 0;
    QFont font = static_cast<QFontDialog&>(dialog).selectedFont();
    // A size outside the limits is brought inside them.
    if (smallest > 0 || largest > 0) {
        // A font sized in points has a pixelSize of -1; QFontInfo then gives the pixel size
        // actually in use.
        int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        // std::clamp needs its lower bound not to exceed the upper, which the max ensures. With
        // limits 8 and 24 a size of 30 becomes 24; with 12 and 0 both bounds are 12 and every size
        // becomes 12.
        font.setPixelSize(std::clamp(pixels, smallest, std::max(smallest, largest)));
    }
    fontHolder_->setFont(font);
    return 1;
}

const QwiMemberTable& QwiDlgFont::Members() {
    using M = QwiDlgFont;
    static const QwiMemberTable table =
        QwiMemberTable::Of<M>(&QwiCommonDialog::Members(),
                              {
                                  {MEMBER_FONT},
                                  {.id = MEMBER_COLOUR, .set = &set_chosen_colour<M>},
                                  {MEMBER_SCALE},
                                  {MEMBER_STYLE, MemberType::Integer,
                                   IntegerGetter<M>([](M& d) { return d.style; }),
                                   IntegerSetter<M>([](M& d, int32_t bits) {
                                       d.style = bits;
                                       // Setting "style" drops the size limits, so "range" has to
                                       // be set after it.
                                       d.smallest = d.largest = 0;
                                   })},
                                  {MEMBER_RANGE, MemberType::Number,
                                   [](M& d, int, uint8_t* area, uint32_t size) {
                                       if (d.smallest == 0 && d.largest == 0)
                                           return MakeFloatVector(area, nullptr, 0, size);
                                       double x = 1, y = 1;
                                       d.GetScaleFactors(x, y, false);
                                       // The limits are kept in pixels, and the vertical scale
                                       // factor turns them into the caller's units. When both are
                                       // 0 there are no limits and the result is an empty vector
                                       // instead.
                                       double values[2] = {d.smallest / y, d.largest / y};
                                       return MakeFloatVector(area, values, 2, size);
                                   },
                                   [](M& d, int, const uint8_t* value) {
                                       double numbers[2] = {};
                                       uint32_t count = 0;
                                       if (!value) return DOMAIN;
                                       if (int rc = GetArrayFloats(value, numbers, 2, &count)) return rc;
                                       // An empty vector removes the limits; a single number is a
                                       // LENGTH error.
                                       if (count == 0) {
                                           d.smallest = d.largest = 0;
                                           return OK;
                                       }
                                       if (count != 2) return LENGTH;
                                       double x = 1, y = 1;
                                       d.GetScaleFactors(x, y, false);
                                       // Whole pixels are kept and the fraction is cut off. With a
                                       // scale of 15, a limit of 1.5 is 22.5 and is stored as 22,
                                       // which reads back as about 1.467.
                                       d.smallest = int(std::trunc(numbers[0] * y));
                                       d.largest = int(std::trunc(numbers[1] * y));
                                       return OK;
                                   }},
                              });
    return table;
}

// ChooseColor.

QwiDlgColour::QwiDlgColour(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiCommonDialog(owner, object_name, parent_object) {
    classId = CLASS_CHOOSECOLOUR;
}

QDialog* QwiDlgColour::MakeDialog() {
    auto* dialog = new QColorDialog(ColourOfNumber(foreColour < 0 ? 0 : foreColour));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    for (int i = 0; i < CUSTOM_COLOURS; ++i) {
        uint32_t number = 0;
        QString prefix = QString::fromLatin1(CUSTOM_ENTRY).arg(QChar('A' + i), QString());
        for (const QString& entry : custom)
            if (entry.startsWith(prefix)) number = entry.mid(prefix.size()).toUInt(nullptr, 16);
        // Qt's custom colours belong to the application, not to one dialog, so all 16 are written
        // each time. A letter with no entry becomes 0, which replaces whatever another object's
        // dialog left there. Only the low 24 bits of a number are used.
        QColorDialog::setCustomColor(i, ColourOfNumber(int32_t(number & 0xFFFFFF)));
    }
    return dialog;
}

int QwiDlgColour::Finish(QDialog& dialog, int result) {
    if (result != QDialog::Accepted) return 0;
    foreColour = NumberOfColour(static_cast<QColorDialog&>(dialog).selectedColor());
    return 1;
}

const QwiMemberTable& QwiDlgColour::Members() {
    using M = QwiDlgColour;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiCommonDialog::Members(),
        {
            {.id = MEMBER_COLOUR, .set = &set_chosen_colour<M>},
            {MEMBER_CUSTOM, MemberType::Integer,
             [](M& d, int, uint8_t* area, uint32_t size) {
                 // The result has 16 numbers whatever was set; letters without an entry, or with
                 // one that is not valid hex, read as 0.
                 std::vector<int32_t> numbers(CUSTOM_COLOURS, 0);
                 for (int i = 0; i < CUSTOM_COLOURS; ++i) {
                     QString prefix = QString::fromLatin1(CUSTOM_ENTRY).arg(QChar('A' + i), QString());
                     for (const QString& entry : d.custom) {
                         if (!entry.startsWith(prefix)) continue;
                         bool ok = false;
                         qulonglong n = entry.mid(prefix.size()).toULongLong(&ok, 16);
                         // Going through uint32_t lets negative numbers survive the round trip: -1
                         // is stored as "ffffffff" and reads back as -1.
                         numbers[size_t(i)] = ok && n <= 0xFFFFFFFFull ? int32_t(uint32_t(n)) : 0;
                     }
                 }
                 Record record(16 + 4 * CUSTOM_COLOURS, 0);
                 // The second word is the size of the whole record, 16 bytes of header and 64 of
                 // numbers, 80 in all; the fourth is the count of numbers, which follow the header
                 // directly.
                 uint32_t header[4] = {0, uint32_t(record.size()), INT_VECTOR_WORD, CUSTOM_COLOURS};
                 std::memcpy(record.data(), header, sizeof header);
                 std::memcpy(record.data() + 16, numbers.data(), 4 * numbers.size());
                 return WriteRecord(record, area, size);
             },
             [](M& d, int, const uint8_t* value) {
                 int32_t numbers[CUSTOM_COLOURS] = {};
                 uint32_t count = 0;
                 if (!value) return DOMAIN;
                 if (int rc = GetArrayIntegers(value, numbers, CUSTOM_COLOURS, &count)) return rc;
                 // A new value replaces the whole list and is not merged with it. After three
                 // numbers only A to C have entries. The value was read before this, so a refused
                 // one leaves the old list.
                 d.custom.clear();
                 // Each number is written as at least six hex digits, padded with zeros: a first
                 // number of 255 gives "ColorA=0000ff".
                 for (uint32_t i = 0; i < count; ++i)
                     d.custom << QString::fromLatin1(CUSTOM_ENTRY)
                                     .arg(QChar('A' + int(i)),
                                          QStringLiteral("%1").arg(uint32_t(numbers[i]), 6, 16, QLatin1Char('0')));
                 return OK;
             }},
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& d) { return d.style; }),
             [](M& d, int, const uint8_t* value) { return ReadOneInteger(value, d.style); }},
        });
    return table;
}

// MsgBox.

QwiMsgBox::QwiMsgBox(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiCommonDialog(owner, object_name, parent_object) {
    classId = CLASS_MSGBOX;
}

QDialog* QwiMsgBox::MakeDialog() {
    // The indexes are not checked here; the setter in Members refuses numbers outside the tables.
    auto* box = new QMessageBox(icon == MSGBOX_ICON_NONE ? QMessageBox::NoIcon : ICONS[icon], title, text,
                                BUTTON_SETS[buttons]);
    const auto& order = BUTTON_ORDER[buttons];
    // "default" counts from 1 and may exceed the buttons of the set: 3 with OK and Cancel is past
    // the end, so the box chooses its own default.
    if (size_t(defaultButton) <= order.size()) box->setDefaultButton(order[size_t(defaultButton - 1)]);
    return box;
}

int QwiMsgBox::Finish(QDialog& dialog, int result) {
    auto& box = static_cast<QMessageBox&>(dialog);
    // Unlike the other dialogs, this one does not test for Accepted, as each way of closing it has
    // an answer. Without a clicked button the dialog's result is tried as a button; a rejection
    // gives 0, which matches none in ANSWERS.
    QMessageBox::StandardButton pressed =
        box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::StandardButton(result);
    for (const Answer& a : ANSWERS)
        if (a.button == pressed) return a.number;
    // Closed without a button (the window's own close): the set's escape
    // answer, Cancel where the set has one.
    return BUTTON_SETS[buttons] & QMessageBox::Cancel ? 2 : 1;
}

const QwiMemberTable& QwiMsgBox::Members() {
    using M = QwiMsgBox;
    // "style" (the buttons), "icon" and "default": numbers in their ranges.
    auto set_number = IntegerSetter<M>([](M& d, int member, int32_t number) {
        // One setter serves three members and the member id picks the range and the field. The
        // checks come before the store, so a refused number leaves the old one. They do not look
        // at each other: "default" may be 4 though the largest set has three buttons.
        if (member == MEMBER_STYLE && (number < 0 || number >= MSGBOX_STYLES)) return DOMAIN;
        if (member == MEMBER_ICON && (number < MSGBOX_ICON_NONE || number > MSGBOX_ICON_LAST)) return DOMAIN;
        if (member == MEMBER_DEFAULT && (number < 1 || number > MSGBOX_DEFAULT_LAST)) return DOMAIN;
        (member == MEMBER_STYLE ? d.buttons : member == MEMBER_ICON ? d.icon : d.defaultButton) = number;
        return OK;
    });
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiCommonDialog::Members(),
        {
            {MEMBER_TEXT, MemberType::Text,
             [](M& d, int, uint8_t* area, uint32_t size) { return text_result(d.text, area, size); },
             [](M& d, int, const uint8_t* value) { return WholeText(value, d.text, CarriageReturns::AsLineEnds); }},
            {MEMBER_CAPTION, MemberType::Text,
             [](M& d, int, uint8_t* area, uint32_t size) { return text_result(d.title, area, size); },
             [](M& d, int, const uint8_t* value) { return WholeText(value, d.title, CarriageReturns::AsLineEnds); }},
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& d) { return d.buttons; }), set_number},
            {MEMBER_ICON, MemberType::Integer,
             IntegerGetter<M>([](M& d) { return d.icon; }), set_number},
            {MEMBER_DEFAULT, MemberType::Integer,
             IntegerGetter<M>([](M& d) { return d.defaultButton; }), set_number},
        });
    return table;
}
