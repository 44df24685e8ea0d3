#include "frontend/tools/compare_setup.h"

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

#include "frontend/app/task.h"
#include "frontend/tools/comparewin.h"

namespace kovawin {

namespace {

constexpr int GRANULARITY_CHOICES = 10;
constexpr int GRANULARITY_DEFAULT_INDEX = 2;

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

// ---- the dialog

TAPLCompareSetupDialog::TAPLCompareSetupDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(COMPARE_SETUP_TITLE);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget;
    layout->addWidget(PageControl1);

    struct PageSpec {
        const char* caption;
        const char* description;
        const char* sourceGroup;
        QLineEdit*& source;
        const char* destinationGroup;
        QLineEdit*& destination;
    } pages[] = {
        {"Functions", "Compare two functions, operators or class methods in the current workspace", "Source Function",
         EditSourceFunction, "Destination Function", EditDestinationFunction},
        {"Text Variables", "Compare two text variables in the current workspace", "Source Variable",
         EditSourceVariable, "Destination Variable", EditDestinationVariable},
        {"Text Files", "Compare two text files on disk", "Source File", EditSourceFile, "Destination File",
         EditDestinationFile},
    };
    for (PageSpec& spec : pages) {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(new QLabel(spec.description));
        for (auto [title, field] : {std::pair<const char*, QLineEdit**>{spec.sourceGroup, &spec.source},
                                    std::pair<const char*, QLineEdit**>{spec.destinationGroup, &spec.destination}}) {
            auto* group = new QGroupBox(title);
            auto* row = new QHBoxLayout(group);
            *field = new QLineEdit;
            row->addWidget(*field, 1);
            if (&spec == &pages[PAGE_TEXT_FILES]) {
                auto* choose = new QPushButton("Choose...");
                choose->setFocusPolicy(Qt::NoFocus);
                QLineEdit* edit = *field;
                connect(choose, &QPushButton::clicked, this, [this, edit] { ChooseTextFile(edit); });
                row->addWidget(choose);
            }
            connect(*field, &QLineEdit::textChanged, this, &TAPLCompareSetupDialog::UpdateCompareButton);
            column->addWidget(group);
        }
        if (&spec == &pages[PAGE_TEXT_VARIABLES])
            column->addWidget(new QLabel("Comparison is always case sensitive and extra spaces are not ignored"));
        column->addStretch(1);
        PageControl1->addTab(page, spec.caption);
    }
    for (QLineEdit* field : {EditSourceFunction, EditDestinationFunction, EditSourceVariable, EditDestinationVariable})
        field->setFont(QFont("DejaVu Sans Mono"));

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
    QLineEdit* first[] = {EditSourceFunction, EditSourceVariable, EditSourceFile};
    first[page]->setFocus();
}

void TAPLCompareSetupDialog::UpdateCompareButton() {
    int page = PageControl1->currentIndex();
    QLineEdit* fields[][2] = {{EditSourceFunction, EditDestinationFunction},
                              {EditSourceVariable, EditDestinationVariable},
                              {EditSourceFile, EditDestinationFile}};
    QString a = fields[page][0]->text().trimmed(), b = fields[page][1]->text().trimmed();
    Qt::CaseSensitivity cs = page == PAGE_TEXT_FILES ? Qt::CaseInsensitive : Qt::CaseSensitive;
    OKBtn->setEnabled(!a.isEmpty() && !b.isEmpty() && a.compare(b, cs) != 0);
}

void TAPLCompareSetupDialog::ShowForShell(APLTask* task) {
    task_ = task;
    if (task != lastTask_)
        for (QLineEdit* field :
             {EditSourceFunction, EditDestinationFunction, EditSourceVariable, EditDestinationVariable})
            field->clear();
    lastTask_ = task;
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

void TAPLCompareSetupDialog::OKBtnClick() {
    if (!task_) return;
    const int page = PageControl1->currentIndex();
    TAPLCompareWin* window = CreateCompareWindow(*task_);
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
        CompareWorkspaceItems(window, *task_, EditSourceFunction->text().trimmed(),
                              EditDestinationFunction->text().trimmed(), false);
        break;
    case PAGE_TEXT_VARIABLES:
        CompareWorkspaceItems(window, *task_, EditSourceVariable->text().trimmed(),
                              EditDestinationVariable->text().trimmed(), true);
        break;
    default:
        if (CompareTextFiles(window, EditSourceFile->text().trimmed(), EditDestinationFile->text().trimmed()) !=
            COMPARE_DONE)
            DestroyCompareWindow(window);
        break;
    }
}

TAPLCompareSetupDialog* CompareSetupDialog() {
    static QPointer<TAPLCompareSetupDialog> dialog;
    if (!dialog) dialog = new TAPLCompareSetupDialog;
    return dialog;
}

}  // namespace kovawin
