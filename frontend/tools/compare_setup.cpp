#include "frontend/tools/compare_setup.h"

#include <new>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>


#include "frontend/session/aplshell.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/sessionwin.h"
#include "frontend/tools/comparechooser.h"
#include "frontend/tools/compareresultlist.h"
#include "frontend/tools/comparewin.h"

namespace kovawin {

namespace {

constexpr int GRANULARITY_CHOICES = 10;
constexpr int GRANULARITY_DEFAULT_INDEX = 2;
constexpr int FILE_NAME_LIMIT = 1000;

int box(QWidget* owner, const QString& title, const QString& text) {
    if (editor_boxes.ask) return editor_boxes.ask(owner, title, text, QMessageBox::Ok);
    QMessageBox message(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
    return message.exec();
}

QString DecodeText(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

}  // namespace

bool HoldsBinaryByte(const QByteArray& bytes) {
    for (char c : bytes) {
        unsigned char b = static_cast<unsigned char>(c);
        if ((b < 32 && b != '\t' && b != '\r' && b != '\n') || b == 127) return true;
    }
    return false;
}

int ReadFileForCompare(QWidget* owner, const QString& name, QByteArray& bytes) {
    bytes.clear();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        box(owner, ERROR_BOX_TITLE, QString(FILE_OPEN_FAILED).arg(name, file.errorString()));
        return COMPARE_NO_MEMORY;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        box(owner, ERROR_BOX_TITLE, QString(FILE_READ_FAILED).arg(name, file.errorString()));
        bytes.clear();
        return COMPARE_NO_MEMORY;
    }
    return COMPARE_DONE;
}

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
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += lineEnd;
        } else if (text[i] == u'\n') {
            out += lineEnd;
        } else {
            out += text[i];
        }
    }
    QByteArray bytes = out.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        box(owner, ERROR_BOX_TITLE, QString(FILE_WRITE_FAILED).arg(name, file.errorString()));
        return COMPARE_NO_MEMORY;
    }
    file.close();
    return COMPARE_DONE;
}

int CompareTextFiles(TAPLCompareWin* window, const QString& source, const QString& destination) {
    QByteArray a, b;
    if (ReadFileForCompare(window, source, a) != COMPARE_DONE) return COMPARE_NO_MEMORY;
    if (ReadFileForCompare(window, destination, b) != COMPARE_DONE) return COMPARE_NO_MEMORY;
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

// ---- the result window and the second task

TAPLCompareResultList* CreateCompareResultList(APLTask& task) {
    auto* window = new (std::nothrow) TAPLCompareResultList;
    if (!window) {
        AskEditorBox(nullptr, ERROR_BOX_TITLE, COMPARE_OUT_OF_MEMORY_TEXT, QMessageBox::Ok);
        return nullptr;
    }
    window->shell = task.shell;
    if (task.shell) task.shell->AddWindow(window);
    QPointer<TAPLCompareResultList> target(window);
    FetchTolerance(task, window, [target](double tolerance) {
        if (target) target->SetTolerance(tolerance);
    });
    return window;
}

void DestroyCompareResultList(TAPLCompareResultList* window) {
    if (!window) return;
    if (window->shell) window->shell->RemoveWindow(window);
    window->hide();
    window->deleteLater();
}

// ---- the dialog

TAPLCompareSetupDialog::TAPLCompareSetupDialog(QWidget* owner)
    : QDialog(owner), controller_(new CompareSetupController(this)) {
    setWindowTitle(COMPARE_SETUP_TITLE);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget;
    layout->addWidget(PageControl1);
    Chooser = new TAPLCompareChooser(this);
    LabelCurrentWorkspace = new QLabel;

    enum Choose { NONE, ITEM_FUNCTIONS, ITEM_VARIABLES, ITEM_CLASSES, FILE, WORKSPACE };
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
    for (QWidget* field : std::initializer_list<QWidget*>{EditSourceFunction, EditDestinationFunction, EditSourceVariable,
                                                          EditDestinationVariable, EditSourceClass, EditDestinationClass,
                                                          LabelCurrentWorkspace})
        field->setFont(QFont("DejaVu Sans Mono"));
    for (QLineEdit* field : {EditSourceWorkspace, EditSourceFile, EditDestinationFile}) field->setMaxLength(FILE_NAME_LIMIT);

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
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::hide);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TAPLCompareSetupDialog::PageChanged);
    PageChanged(PAGE_FUNCTIONS);
}

void TAPLCompareSetupDialog::PageChanged(int page) {
    GroupBoxOptions->setVisible(page != PAGE_TEXT_VARIABLES);
    GroupBoxOptions->setTitle(page == PAGE_TEXT_FILES ? "Text Compare Options" : "Function Compare Options");
    UpdateCompareButton();
    QLineEdit* first[] = {EditSourceFunction, EditSourceVariable, EditSourceClass, EditSourceWorkspace, EditSourceFile};
    first[page]->setFocus();
}

void TAPLCompareSetupDialog::UpdateCompareButton() {
    const int page = PageControl1->currentIndex();
    QLineEdit* fields[][2] = {{EditSourceFunction, EditDestinationFunction},
                              {EditSourceVariable, EditDestinationVariable},
                              {EditSourceClass, EditDestinationClass},
                              {EditSourceWorkspace, nullptr},
                              {EditSourceFile, EditDestinationFile}};
    const QString destination = fields[page][1] ? fields[page][1]->text() : QString();
    OKBtn->setEnabled(CompareSetupController::CompareEnabled(page, fields[page][0]->text(), destination));
}

void TAPLCompareSetupDialog::UpdateTitle() {
    APLTask* task = controller_->Task();
    TAPLSessionWin* session = task && task->shell ? task->shell->sessionWindow : nullptr;
    LabelCurrentWorkspace->setText(session ? session->GetTitle() : QString());
}

void TAPLCompareSetupDialog::ShowForShell(APLTask* task) {
    if (controller_->UseTask(task))
        for (QLineEdit* field : {EditSourceFunction, EditDestinationFunction, EditSourceVariable, EditDestinationVariable,
                                 EditSourceClass, EditDestinationClass, EditSourceWorkspace})
            field->clear();
    UpdateTitle();
    show();
    raise();
    activateWindow();
    UpdateCompareButton();
}

void TAPLCompareSetupDialog::ChooseTextFile(QLineEdit* field) {
    QString name = QFileDialog::getOpenFileName(this, "Choose text file", field->text(),
                                                "Text files (*.txt);;Any file (*)");
    if (name.isEmpty()) return;
    field->setText(name);
    UpdateCompareButton();
}

void TAPLCompareSetupDialog::ChooseWorkspace() {
    static QString filter;
    QString name = QFileDialog::getOpenFileName(this, "Choose APL workspace", EditSourceWorkspace->text(),
                                                "APL Workspaces (*.aws);;All files (*)", &filter);
    if (name.isEmpty()) return;
    EditSourceWorkspace->setText(name);
    UpdateCompareButton();
}

void TAPLCompareSetupDialog::ChooseAPLItemClick(QLineEdit* field, int kind) {
    if (!controller_->CanListItems()) {
        AskEditorBox(this, ERROR_BOX_TITLE, ITEM_LIST_BUSY, QMessageBox::Ok);
        return;
    }
    Chooser->Setup(controller_->Task(), kind);
    if (Chooser->exec() == QDialog::Accepted) field->setText(Chooser->ChosenItem);
    UpdateCompareButton();
}

void TAPLCompareSetupDialog::OKBtnClick() { Start({}); }

void TAPLCompareSetupDialog::Start(std::function<void(int)> done) {
    APLTask* task = controller_->Task();
    if (!task) return;
    const int page = PageControl1->currentIndex();
    auto report = [done](int code) {
        if (done) done(code);
    };
    if (page == PAGE_CLASSES || page == PAGE_WORKSPACES) {
        TAPLCompareResultList* window = CreateCompareResultList(*task);
        if (!window) return report(COMPARE_NO_MEMORY);
        CompareResultsController* results = window->Controller();
        results->CaseSensitive = CaseSensitive->isChecked();
        results->IgnoreExtraSpace = IgnoreExtraSpace->isChecked();
        results->Granularity = Granularity->currentIndex();
        QPointer<TAPLCompareResultList> target(window);
        auto finish = [target, report](int code) {
            if (code != COMPARE_DONE) DestroyCompareResultList(target);
            report(code);
        };
        if (page == PAGE_CLASSES) CompareClasses(window, finish);
        else CompareWorkspaces(window, finish);
        return;
    }
    TAPLCompareWin* window = CreateCompareWindow(*task);
    if (page == PAGE_TEXT_VARIABLES) {
        window->CaseSensitive = true;
        window->IgnoreExtraSpace = false;
        window->Granularity = 0;
    } else {
        window->CaseSensitive = CaseSensitive->isChecked();
        window->IgnoreExtraSpace = IgnoreExtraSpace->isChecked();
        window->Granularity = Granularity->currentIndex();
    }
    switch (page) {
    case PAGE_FUNCTIONS:
        CompareWorkspaceItems(window, *task, EditSourceFunction->text().trimmed(),
                              EditDestinationFunction->text().trimmed(), false, report);
        break;
    case PAGE_TEXT_VARIABLES:
        CompareWorkspaceItems(window, *task, EditSourceVariable->text().trimmed(),
                              EditDestinationVariable->text().trimmed(), true, report);
        break;
    default: {
        int code = CompareTextFiles(window, EditSourceFile->text().trimmed(), EditDestinationFile->text().trimmed());
        if (code != COMPARE_DONE) DestroyCompareWindow(window);
        report(code);
        break;
    }
    }
}

void TAPLCompareSetupDialog::CompareClasses(TAPLCompareResultList* window, std::function<void(int)> done) {
    const QString source = EditSourceClass->text().trimmed(), destination = EditDestinationClass->text().trimmed();
    const bool only = OnlyListDifferencesClass->isChecked(), exact = RequireExactMatchClass->isChecked();
    window->SetTitle("Compare Classes " + source + " and " + destination);
    QPointer<TAPLCompareResultList> target(window);
    APLTask* task = controller_->Task();
    window->ListClass(window->TreeViewSourceOnly, source, *task, [=](int code) {
        if (!target || code != COMPARE_DONE) return done(code ? code : COMPARE_NO_MEMORY);
        target->ListClass(target->TreeViewDestinationOnly, destination, *task, [=](int code2) {
            if (!target || code2 != COMPARE_DONE) return done(code2 ? code2 : COMPARE_NO_MEMORY);
            target->Compare(2, only, exact);
            target->show();
            done(COMPARE_DONE);
        });
    });
}

void TAPLCompareSetupDialog::CompareWorkspaces(TAPLCompareResultList* window, std::function<void(int)> done) {
    std::shared_ptr<SecondTaskHandle> second = controller_->StartSecondTask(ErrorBox(nullptr));
    if (!second) return done(COMPARE_NO_MEMORY);
    window->SetSecondTask(second);
    const QString name = EditSourceWorkspace->text().trimmed();
    const QString title = LabelCurrentWorkspace->text();
    const bool only = OnlyListDifferencesWorkspace->isChecked(), exact = RequireExactMatchWorkspace->isChecked();
    QPointer<TAPLCompareResultList> target(window);
    APLTask* task = controller_->Task();
    LoadSourceWorkspace(window, second, name, ErrorBox(window), [=](int code) {
        if (!target || code != COMPARE_DONE || !second->Live()) return done(code ? code : COMPARE_NO_MEMORY);
        target->ListWorkspace(target->TreeViewSourceOnly, *second->task, name, [=](int code2) {
            if (!target || code2 != COMPARE_DONE) return done(code2 ? code2 : COMPARE_NO_MEMORY);
            target->ListWorkspace(target->TreeViewDestinationOnly, *task, title, [=](int code3) {
                if (!target || code3 != COMPARE_DONE) return done(code3 ? code3 : COMPARE_NO_MEMORY);
                target->Compare(3, only, exact);
                const QString workspace = CompareSetupController::SourceWorkspaceName(*second, name);
                target->SetTitle("Compare " + workspace + " and " + title);
                target->show();
                done(COMPARE_DONE);
            });
        });
    });
}

CompareErrorReport TAPLCompareSetupDialog::ErrorBox(QWidget* owner) {
    QPointer<QWidget> parent(owner);
    return [parent](const QString& text) { AskEditorBox(parent, ERROR_BOX_TITLE, text, QMessageBox::Ok); };
}

TAPLCompareSetupDialog* CompareSetupDialog() {
    static QPointer<TAPLCompareSetupDialog> dialog;
    if (!dialog) dialog = new TAPLCompareSetupDialog;
    return dialog;
}

}  // namespace kovawin
