/*
 * Connects the comparison controllers to the windows and offers the dialog where the two things to
 * compare are picked. Each tab of the dialog has its own fields; the current tab's texts and
 * options are gathered into a CompareRequest, which decides whether the Compare button is enabled
 * and is what the setup controller gets when it starts. InstallCompareWindows fills the
 * compare_windows table with functions that take windows as plain QObject pointers and cast them
 * back, so it has to run before the table is used. Text files take a path of their own: they are
 * read whole, tested for binary bytes, decoded as UTF-8 and compared in a text window.
 */
#include "frontend/tools/compare_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <new>

#include "frontend/session/aplshell.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/sessionwin.h"
#include "frontend/tools/comparechooser.h"
#include "frontend/tools/compareresultlist.h"
#include "frontend/tools/comparewin.h"

namespace kovawin {

namespace {

constexpr int GRANULARITY_CHOICES = 10;
// An index, not a number of lines: the list runs from 1 to 10, so index 2 shows "3". Requests
// carry the index too, which matches the default Granularity of 2 in CompareResultsController.
constexpr int GRANULARITY_DEFAULT_INDEX = 2;
constexpr int FILE_NAME_LIMIT = 1000;

// When editor_boxes.ask is set it answers in place of a real message box, so no modal loop is
// entered. Otherwise exec blocks until the user closes the box.
int box(QWidget* owner, const QString& title, const QString& text) {
    if (editor_boxes.ask) return editor_boxes.ask(owner, title, text, QMessageBox::Ok);
    QMessageBox message(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
    return message.exec();
}

// Bytes that are not valid UTF-8 turn into replacement characters, so decoding has no failure to
// report.
QString DecodeText(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

}  // namespace

// Control characters other than tab, CR and LF count as binary, and so does 127. Bytes from 128 up
// pass, so UTF-8 letters do not make a file binary; an empty file is text.
bool HoldsBinaryByte(const QByteArray& bytes) {
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the test for less
        // than 32, so it is made unsigned first.
        unsigned char b = static_cast<unsigned char>(c);
        if ((b < 32 && b != '\t' && b != '\r' && b != '\n') || b == 127) return true;
    }
    return false;
}

// On failure the user has already been told in a box, bytes is empty and the result is
// COMPARE_NO_MEMORY, which stands here for a failed open or read as well. An empty file is a
// success.
int ReadFileForCompare(QWidget* owner, const QString& name, QByteArray& bytes) {
    bytes.clear();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        box(owner, ERROR_BOX_TITLE, QString(FILE_OPEN_FAILED).arg(name, file.errorString()));
        return COMPARE_NO_MEMORY;
    }
    bytes = file.readAll();
    // readAll returns what it got and reports no error itself, so the file's state is asked
    // afterwards and a partial content is thrown away.
    if (file.error() != QFileDevice::NoError) {
        box(owner, ERROR_BOX_TITLE, QString(FILE_READ_FAILED).arg(name, file.errorString()));
        bytes.clear();
        return COMPARE_NO_MEMORY;
    }
    return COMPARE_DONE;
}

// Each CR LF pair, lone CR and lone LF becomes one lineEnd: with "\n" as lineEnd, "a\r\nb\rc" is
// written as "a\nb\nc". The file is opened without text mode, so the platform does not translate
// the line ends again. Failures are told in a box before the function returns.
int WriteTextToFile(QWidget* owner, const QString& name, const QString& text, const QString& lineEnd) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        box(owner, ERROR_BOX_TITLE, QString(FILE_OPEN_FAILED).arg(name, file.errorString()));
        return COMPARE_NO_MEMORY;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            // Steps over the LF of a pair; otherwise it would be met on the next turn and give a
            // second line end.
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += lineEnd;
        } else if (text[i] == u'\n') {
            out += lineEnd;
        } else {
            out += text[i];
        }
    }
    QByteArray bytes = out.toUtf8();
    // QFile buffers its output, so a full disk may show only when the buffer is written out.
    // Flushing here brings that failure into the test, while close returns nothing.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        box(owner, ERROR_BOX_TITLE, QString(FILE_WRITE_FAILED).arg(name, file.errorString()));
        return COMPARE_NO_MEMORY;
    }
    file.close();
    return COMPARE_DONE;
}

// Anything but COMPARE_DONE means ShowResults was not reached and the caller has to deal with the
// window. The source is read first, and if that fails the destination is not opened, so the user
// sees one box rather than two.
int CompareTextFiles(TAPLCompareWin* window, const QString& source, const QString& destination) {
    QByteArray a, b;
    if (ReadFileForCompare(window, source, a) != COMPARE_DONE) return COMPARE_NO_MEMORY;
    if (ReadFileForCompare(window, destination, b) != COMPARE_DONE) return COMPARE_NO_MEMORY;
    // One binary file is enough to leave the text comparison. The raw bytes are then compared
    // whole and only match or differ is told; the result is COMPARE_NO_MEMORY even when they
    // match, because there are no differences to show in the window.
    if (HoldsBinaryByte(a) || HoldsBinaryByte(b)) {
        box(window, COMPARE_RESULT_TITLE, a == b ? BINARY_FILES_MATCH : BINARY_FILES_DIFFER);
        return COMPARE_NO_MEMORY;
    }
    window->SetSourceText(source, DecodeText(a), COMPARE_TEXT_FILE);
    window->SetDestinationText(destination, DecodeText(b), COMPARE_TEXT_FILE);
    if (int result = window->RunComparison(); result != COMPARE_DONE) return result;
    window->ShowResults();
    return COMPARE_DONE;
}

// ---- the windows a comparison opens

namespace {

// static_cast does not check the type, so a pointer from open_texts must go only to functions that
// use texts(), and one from open_results only to those that use results().
TAPLCompareWin* texts(QObject* window) { return static_cast<TAPLCompareWin*>(window); }
TAPLCompareResultList* results(QObject* window) { return static_cast<TAPLCompareResultList*>(window); }

// A task without a shell, or a shell without a session window, gives an empty title.
QString session_title(APLTask& task) {
    TAPLSessionWin* session = task.shell ? task.shell->sessionWindow : nullptr;
    return session ? session->GetTitle() : QString();
}

void report_error(QObject* window, const QString& text) {
    // A null window, or an object that is not a widget, gives a null owner, and the box is then
    // asked without one.
    AskEditorBox(qobject_cast<QWidget*>(window), ERROR_BOX_TITLE, text, QMessageBox::Ok);
}

QObject* open_texts(APLTask& task, const CompareOptions& options) {
    TAPLCompareWin* window = CreateCompareWindow(task);
    window->CaseSensitive = options.case_sensitive;
    window->IgnoreExtraSpace = options.ignore_extra_space;
    window->Granularity = options.granularity;
    return window;
}

void compare_items(QObject* window, APLTask& source, APLTask& destination, const QString& sourceName,
                   const QString& destinationName, bool textVariables, std::function<void(int)> done) {
    CompareWorkspaceItems(texts(window), source, destination, sourceName, destinationName, textVariables,
                          std::move(done));
}

int compare_files(QObject* window, const QString& source, const QString& destination) {
    return CompareTextFiles(texts(window), source, destination);
}

void close_texts(QObject* window) { DestroyCompareWindow(texts(window)); }

// A result window registered with the task's shell, given the tolerance
// of the task's workspace when its status has one.
QObject* open_results(APLTask& task, const CompareOptions& options) {
    // The nothrow form gives null instead of throwing when the window cannot be allocated, so
    // callers have to be ready for a null result.
    auto* window = new (std::nothrow) TAPLCompareResultList;
    if (!window) {
        AskEditorBox(nullptr, ERROR_BOX_TITLE, COMPARE_OUT_OF_MEMORY_TEXT, QMessageBox::Ok);
        return nullptr;
    }
    window->shell = task.shell;
    if (task.shell) task.shell->AddWindow(window);
    // The tolerance comes through a callback, and the window may be gone by then. The QPointer
    // turns null when the window is destroyed, so a late answer is dropped.
    QPointer<TAPLCompareResultList> target(window);
    FetchTolerance(task, window, [target](double tolerance) {
        if (target) target->SetTolerance(tolerance);
    });
    CompareResultsController* controller = window->Controller();
    controller->CaseSensitive = options.case_sensitive;
    controller->IgnoreExtraSpace = options.ignore_extra_space;
    controller->Granularity = options.granularity;
    return window;
}

void set_results_title(QObject* window, const QString& title) { results(window)->SetTitle(title); }

void keep_second_task(QObject* window, std::shared_ptr<SecondTaskHandle> second) {
    results(window)->Controller()->SetSecondTask(std::move(second));
}

void list_class(QObject* window, int side, const QString& className, APLTask& task, std::function<void(int)> done) {
    TAPLCompareResultList* list = results(window);
    list->LabelListing(side, COMPARE_KIND_CLASSES, className);
    // The caller's done is not handed over directly: AfterListing wraps it together with the side,
    // so the window takes part before the caller hears the result. list_workspace works the same
    // way.
    list->Controller()->ListClass(side, className, task, list->AfterListing(side, std::move(done)));
}

void list_workspace(QObject* window, int side, APLTask& task, const QString& workspaceName,
                    std::function<void(int)> done) {
    TAPLCompareResultList* list = results(window);
    list->LabelListing(side, COMPARE_KIND_WORKSPACES, workspaceName);
    list->Controller()->ListWorkspace(side, task, workspaceName, list->AfterListing(side, std::move(done)));
}

void compare_listings(QObject* window, int kind, bool onlyDifferences, bool exact) {
    results(window)->Compare(kind, onlyDifferences, exact);
}

void show_results(QObject* window) { results(window)->show(); }

void close_results(QObject* window) {
    TAPLCompareResultList* list = results(window);
    // The window leaves the shell's list before it is deleted, so the shell is not left with a
    // pointer to it. It disappears at once through hide, but deleteLater destroys it only when
    // control is back in the event loop, so a slot of the window itself may still be running here.
    if (list->shell) list->shell->RemoveWindow(list);
    list->hide();
    list->deleteLater();
}

}  // namespace

void InstallCompareWindows() {
    compare_windows.session_title = session_title;
    compare_windows.report_error = report_error;
    compare_windows.open_texts = open_texts;
    compare_windows.compare_items = compare_items;
    compare_windows.compare_files = compare_files;
    compare_windows.close_texts = close_texts;
    compare_windows.open_results = open_results;
    compare_windows.set_results_title = set_results_title;
    compare_windows.keep_second_task = keep_second_task;
    compare_windows.list_class = list_class;
    compare_windows.list_workspace = list_workspace;
    compare_windows.compare_listings = compare_listings;
    compare_windows.show_results = show_results;
    compare_windows.close_results = close_results;
}

// ---- the dialog

TAPLCompareSetupDialog::TAPLCompareSetupDialog(QWidget* owner)
    : QDialog(owner), controller_(new CompareSetupController(this)) {
    setWindowTitle(COMPARE_SETUP_TITLE);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget;
    layout->addWidget(PageControl1);
    Chooser = new TAPLCompareChooser(this);
    // Made before the pages because the Workspaces page shows it where the others have a
    // destination field.
    LabelCurrentWorkspace = new QLabel;

    enum Choose { NONE, ITEM_FUNCTIONS, ITEM_VARIABLES, ITEM_CLASSES, FILE, WORKSPACE };
    // The rows stand in the order of the PAGE_ constants and of the arrays in PageChanged and
    // Request, which are all indexed by tab number; a new or moved page has to change in each of
    // them. The source is a reference to the dialog's member, so the loop can create the widget
    // and store it there. The destination is a pointer because it may be absent.
    struct PageSpec {
        const char* caption;
        const char* description;
        const char* sourceGroup;
        QLineEdit*& source;
        const char* destinationGroup;
        QLineEdit** destination;  // none: the current workspace's label
        Choose choose;
    } pages[] = {
        {"Functions", "Compare two functions, operators or class methods in the current workspace", "Source Function",
         EditSourceFunction, "Destination Function", &EditDestinationFunction, ITEM_FUNCTIONS},
        {"Text Variables", "Compare two text variables in the current workspace", "Source Variable",
         EditSourceVariable, "Destination Variable", &EditDestinationVariable, ITEM_VARIABLES},
        {"Classes", "Compare two classes in the current workspace", "Source Class", EditSourceClass,
         "Destination Class", &EditDestinationClass, ITEM_CLASSES},
        {"Workspaces", "Compare a workspace on disk to the current workspace", "Source Workspace", EditSourceWorkspace,
         "Destination Workspace", nullptr, WORKSPACE},
        {"Text Files", "Compare two text files on disk", "Source File", EditSourceFile, "Destination File",
         &EditDestinationFile, FILE},
    };
    for (PageSpec& spec : pages) {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(new QLabel(spec.description));
        for (int side = 0; side < 2; ++side) {
            auto* group = new QGroupBox(side == 0 ? spec.sourceGroup : spec.destinationGroup);
            auto* row = new QHBoxLayout(group);
            // The destination of a workspace comparison is the current workspace, so this side
            // gets the label and neither a field nor a button.
            if (side == 1 && !spec.destination) {
                row->addWidget(LabelCurrentWorkspace, 1);
                column->addWidget(group);
                continue;
            }
            QLineEdit*& field = side == 0 ? spec.source : *spec.destination;
            field = new QLineEdit;
            row->addWidget(field, 1);
            if (spec.choose != WORKSPACE || side == 0) {
                auto* choose = new QPushButton("Choose...");
                QLineEdit* edit = field;
                if (spec.choose == WORKSPACE) {
                    connect(choose, &QPushButton::clicked, this, &TAPLCompareSetupDialog::ChooseWorkspace);
                } else {
                    // Clicking the button leaves the keyboard focus where it was, normally in the
                    // edit field.
                    choose->setFocusPolicy(Qt::NoFocus);
                    if (spec.choose == FILE) {
                        connect(choose, &QPushButton::clicked, this, [this, edit] { ChooseTextFile(edit); });
                    } else {
                        const int kind = spec.choose == ITEM_FUNCTIONS   ? CHOOSE_FUNCTIONS
                                         : spec.choose == ITEM_VARIABLES ? CHOOSE_TEXT_VARIABLES
                                                                         : CHOOSE_CLASSES;
                        connect(choose, &QPushButton::clicked, this, [this, edit, kind] { ChooseAPLItemClick(edit, kind); });
                    }
                }
                row->addWidget(choose);
            }
            connect(field, &QLineEdit::textChanged, this, &TAPLCompareSetupDialog::UpdateCompareButton);
            column->addWidget(group);
        }
        if (&spec == &pages[PAGE_TEXT_VARIABLES])
            column->addWidget(new QLabel("Comparison is always case sensitive and extra spaces are not ignored"));
        if (&spec == &pages[PAGE_CLASSES] || &spec == &pages[PAGE_WORKSPACES]) {
            // Classes and Workspaces each have their own pair of check boxes, so a choice on one
            // page does not change the other. Listing only differences starts on and exact
            // matching starts off.
            const bool classes = &spec == &pages[PAGE_CLASSES];
            auto* only = new QCheckBox("Only list items which are different");
            auto* exact = new QCheckBox("Perform exact match for numeric items, e.g. integer 1 does not match float 1.0");
            only->setChecked(true);
            column->addWidget(only);
            column->addWidget(exact);
            (classes ? OnlyListDifferencesClass : OnlyListDifferencesWorkspace) = only;
            (classes ? RequireExactMatchClass : RequireExactMatchWorkspace) = exact;
        }
        column->addStretch(1);
        PageControl1->addTab(page, spec.caption);
    }
    // The element type is spelled out because the list mixes line edits with a label, from which
    // no common type could be deduced.
    for (QWidget* field : std::initializer_list<QWidget*>{EditSourceFunction, EditDestinationFunction, EditSourceVariable,
                                                          EditDestinationVariable, EditSourceClass, EditDestinationClass,
                                                          LabelCurrentWorkspace})
        field->setFont(QFont("DejaVu Sans Mono"));
    // The file fields take files dropped on them, as their Choose buttons
    // give them.
    for (QLineEdit* field : {EditSourceWorkspace, EditSourceFile, EditDestinationFile}) {
        // The limit also cuts longer names that setText puts in from a dropped file or a file
        // dialog.
        field->setMaxLength(FILE_NAME_LIMIT);
        field->installEventFilter(this);
    }

    GroupBoxOptions = new QGroupBox("Function Compare Options");
    auto* options = new QVBoxLayout(GroupBoxOptions);
    CaseSensitive = new QCheckBox("Case sensitive");
    CaseSensitive->setChecked(true);
    IgnoreExtraSpace = new QCheckBox("Ignore extra space");
    options->addWidget(CaseSensitive);
    options->addWidget(IgnoreExtraSpace);
    auto* sentence = new QHBoxLayout;
    sentence->addWidget(new QLabel("When two differences are separated by less than "));
    Granularity = new QComboBox;
    for (int n = 1; n <= GRANULARITY_CHOICES; ++n) Granularity->addItem(QString::number(n));
    Granularity->setCurrentIndex(GRANULARITY_DEFAULT_INDEX);
    sentence->addWidget(Granularity);
    sentence->addWidget(new QLabel("matching lines, treat them as a single difference"));
    sentence->addStretch(1);
    options->addLayout(sentence);
    layout->addWidget(GroupBoxOptions);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton("&Compare");
    CancelBtn = new QPushButton("Cancel");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TAPLCompareSetupDialog::OKBtnClick);
    // Cancel only hides the dialog, so the fields keep their texts for the next time it is shown.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::hide);
    // Connected only now: adding the first tab makes it current and emits this signal, and
    // PageChanged uses the option widgets that are made after the tabs. The call below does the
    // work for the first page.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TAPLCompareSetupDialog::PageChanged);
    PageChanged(PAGE_FUNCTIONS);
}

void TAPLCompareSetupDialog::PageChanged(int page) {
    // Text variables are always compared case sensitively with spaces counted, so the options have
    // no place on that page. Text files use the same widgets under another title.
    GroupBoxOptions->setVisible(page != PAGE_TEXT_VARIABLES);
    GroupBoxOptions->setTitle(page == PAGE_TEXT_FILES ? "Text Compare Options" : "Function Compare Options");
    UpdateCompareButton();
    QLineEdit* first[] = {EditSourceFunction, EditSourceVariable, EditSourceClass, EditSourceWorkspace, EditSourceFile};
    first[page]->setFocus();
}

void TAPLCompareSetupDialog::UpdateCompareButton() {
    // The whole request is built just to read the current page and its two texts. On the
    // Workspaces page the destination is empty, so the controller's rule needs the page as well.
    const CompareRequest request = Request();
    OKBtn->setEnabled(CompareSetupController::CompareEnabled(request.page, request.source, request.destination));
}

// Handles files dragged onto the three file name fields. Returning true keeps the event from the
// line edit, which would otherwise insert the dropped text itself; anything else goes on to the
// usual handling.
bool TAPLCompareSetupDialog::eventFilter(QObject* target, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(target);
    if (!field || (event->type() != QEvent::DragEnter && event->type() != QEvent::Drop))
        return QDialog::eventFilter(target, event);
    // A drag enter event derives from QDropEvent, so one cast serves both kinds.
    auto* drop = static_cast<QDropEvent*>(event);
    const QList<QUrl> urls = drop->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return QDialog::eventFilter(target, event);
    // The drag enter has to be accepted too, or Qt does not deliver the drop that follows.
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) FilesDropped(field, urls);
    return true;
}

void TAPLCompareSetupDialog::FilesDropped(QLineEdit* field, const QList<QUrl>& files) {
    // Only the first file counts when several are dropped. The list must not be empty, which
    // eventFilter has tested. Setting the text also updates the Compare button through
    // textChanged.
    field->setText(files.first().toLocalFile());
}

// The label is more than decoration: Request reads its text as currentWorkspace, so it has to be
// renewed whenever the task changes.
void TAPLCompareSetupDialog::UpdateTitle() { LabelCurrentWorkspace->setText(controller_->SessionTitle()); }

void TAPLCompareSetupDialog::ShowForShell(APLTask* task) {
    // The names typed so far belong to the earlier task's workspace, so they are cleared when
    // UseTask returns true; otherwise they stay.
    if (controller_->UseTask(task)) ClearItemFields();
    UpdateTitle();
    show();
    raise();
    activateWindow();
    UpdateCompareButton();
}

void TAPLCompareSetupDialog::ClearItemFields() {
    // The two text file fields are left out, since those names do not depend on a session.
    for (QLineEdit* field : {EditSourceFunction, EditDestinationFunction, EditSourceVariable, EditDestinationVariable,
                             EditSourceClass, EditDestinationClass, EditSourceWorkspace})
        field->clear();
}

void TAPLCompareSetupDialog::SessionClosed(APLTask& closed, APLTask* next) {
    // The closing of a session the dialog is not using changes nothing. Otherwise the dialog moves
    // to the next task, and hides when there is none. UseTask comes before UpdateTitle because the
    // title is asked from the controller.
    if (controller_->Task() != &closed) return;
    controller_->UseTask(next);
    ClearItemFields();
    UpdateTitle();
    UpdateCompareButton();
    if (!next) hide();
}

void TAPLCompareSetupDialog::ChooseTextFile(QLineEdit* field) {
    QString name = QFileDialog::getOpenFileName(this, "Choose text file", field->text(),
                                                "Text files (*.txt);;Any file (*)");
    // An empty name means the file dialog was cancelled, and the field keeps its text.
    if (name.isEmpty()) return;
    field->setText(name);
    UpdateCompareButton();
}

void TAPLCompareSetupDialog::ChooseWorkspace() {
    // The file dialog writes the chosen filter back here, so it is offered again the next time
    // while the program runs.
    static QString filter;
    QString name = QFileDialog::getOpenFileName(this, "Choose APL workspace", EditSourceWorkspace->text(),
                                                "APL Workspaces (*.aws);;All files (*)", &filter);
    if (name.isEmpty()) return;
    EditSourceWorkspace->setText(name);
    UpdateCompareButton();
}

void TAPLCompareSetupDialog::ChooseAPLItemClick(QLineEdit* field, int kind) {
    // Asked before the chooser is set up, since its items have to be listed by the task, which may
    // be busy. Only an accepted choice replaces the field's text.
    if (!controller_->CanListItems()) {
        AskEditorBox(this, ERROR_BOX_TITLE, ITEM_LIST_BUSY, QMessageBox::Ok);
        return;
    }
    Chooser->Setup(*controller_, kind);
    if (Chooser->exec() == QDialog::Accepted) field->setText(Chooser->ChosenItem);
    UpdateCompareButton();
}

// The button passes an empty function because nothing here waits for the result; callers that do
// can use Start directly.
void TAPLCompareSetupDialog::OKBtnClick() { Start({}); }

void TAPLCompareSetupDialog::Start(std::function<void(int)> done) { controller_->Start(Request(), std::move(done)); }

CompareRequest TAPLCompareSetupDialog::Request() const {
    CompareRequest request;
    request.page = PageControl1->currentIndex();
    // One row for each tab in tab order. The null entry leaves the destination empty on the
    // Workspaces page, where currentWorkspace names the other side.
    QLineEdit* fields[][2] = {{EditSourceFunction, EditDestinationFunction},
                              {EditSourceVariable, EditDestinationVariable},
                              {EditSourceClass, EditDestinationClass},
                              {EditSourceWorkspace, nullptr},
                              {EditSourceFile, EditDestinationFile}};
    request.source = fields[request.page][0]->text();
    if (fields[request.page][1]) request.destination = fields[request.page][1]->text();
    request.currentWorkspace = LabelCurrentWorkspace->text();
    const bool classes = request.page == PAGE_CLASSES;
    // Pages other than Classes read the Workspaces page's boxes, so on the function, variable and
    // file pages both values are filled in but say nothing about that page.
    request.onlyDifferences = (classes ? OnlyListDifferencesClass : OnlyListDifferencesWorkspace)->isChecked();
    request.exact = (classes ? RequireExactMatchClass : RequireExactMatchWorkspace)->isChecked();
    // Granularity goes out as the index: with "3" showing, the request holds 2.
    request.options = {CaseSensitive->isChecked(), IgnoreExtraSpace->isChecked(), Granularity->currentIndex()};
    return request;
}

namespace {
// Turns null when the dialog is destroyed, so the next call of CompareSetupDialog makes a new one
// instead of returning a dangling pointer.
QPointer<TAPLCompareSetupDialog> the_setup_dialog;
}

TAPLCompareSetupDialog* CompareSetupDialog() {
    if (!the_setup_dialog) the_setup_dialog = new TAPLCompareSetupDialog;
    return the_setup_dialog;
}

// Null when no dialog has been made, so a caller can reach an existing dialog without creating
// one, but has to test the result.
TAPLCompareSetupDialog* ExistingCompareSetupDialog() { return the_setup_dialog; }

}  // namespace kovawin
