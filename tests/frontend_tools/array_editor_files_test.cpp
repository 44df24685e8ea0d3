// The array editor's clipboard, files, printing and menus, bound to a real
// engine over TCP: the engine makes the text forms, the front end's
// converter reads them back, the clipboard carries the "Kova Array" record.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "common/message_format.h"
#include "frontend/app/context_help.h"
#include "frontend/core/array_values.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/clipboard_exchange.h"
#include "frontend/session/editorwin.h"
#include "frontend/session/find_dialog.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/print_services.h"
#include "frontend/tools/array_files.h"
#include "frontend/tools/array_text_view.h"
#include "frontend/tools/general_edit.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

QStringList boxes;
int record_box(QWidget*, const QString&, const QString& text, int) {
    boxes << text;
    return QMessageBox::Ok;
}

// The file the next dialog answers with, and what it was offered.
ChosenFile next_file;
QString proposed_name;
ChosenFile answer_file(QWidget*, bool, const QString& proposed) {
    proposed_name = proposed;
    return next_file;
}
// The text files' dialog (a character array's text view) answers the same.
QString answer_text_file(QWidget*, bool, const QString& proposed) {
    proposed_name = proposed;
    return next_file.path;
}

class ArrayEditorFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session.window, nullptr) << "no engine";
        editor_boxes.ask = record_box;
        kept_chooser = ChooseArrayFile;
        ChooseArrayFile = answer_file;
        editor_boxes.chooseFile = answer_text_file;
        boxes.clear();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS));
    }
    void TearDown() override {
        for (TAPLShellWindow* w = session.task->shell->firstWindow; w;) {
            TAPLShellWindow* next = w->nextWindow;
            if (auto* e = qobject_cast<TAPLGeneralEditWin*>(w)) {
                e->SetArrayChanged(false);
                e->close();
            }
            w = next;
        }
        editor_boxes.ask = nullptr;
        editor_boxes.chooseFile = nullptr;
        ChooseArrayFile = kept_chooser;
    }
    void Run(const std::string& line) {
        session.Type(line);
        ASSERT_TRUE(QTest::qWaitFor([this] { return session.AtPrompt(); }, WAIT_MS)) << line;
    }
    QString LastOutput() const {
        QStringList lines = session.window->Contents->toPlainText().split(u'\n');
        return lines.size() >= 2 ? lines[lines.size() - 2] : QString();
    }
    TAPLGeneralEditWin* Open(const std::string& name) {
        session.Type("⎕EDIT '" + name + "'");
        TAPLGeneralEditWin* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (TAPLShellWindow* w = session.task->shell->firstWindow; w; w = w->nextWindow)
                    if (auto* e = qobject_cast<TAPLGeneralEditWin*>(w);
                        e && e->objectName == QString::fromStdString(name))
                        found = e;
                return session.AtPrompt();
            },
            WAIT_MS);
        return found;
    }
    // Makes `name` with an expression and opens it.
    TAPLGeneralEditWin* Make(const std::string& name, const std::string& value) {
        Run(name + "←" + value);
        return Open(name);
    }
    int Fix(TAPLGeneralEditWin* editor) {
        int result = -2;
        editor->FixInWorkspace([&](int code) { result = code; });
        (void)QTest::qWaitFor([&] { return result != -2; }, WAIT_MS);
        return result;
    }
    // The value of an expression as the session shows it, one line.
    QString Show(const std::string& expression) {
        Run(expression);
        return LastOutput();
    }
    static void Save(TAPLGeneralEditWin* editor, const QString& path, int filter) {
        next_file = {path, filter};
        bool done = false;
        SaveArrayAsFile(*editor, [&done] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, WAIT_MS));
    }
    static void Insert(TAPLGeneralEditWin* editor, const QString& path, int filter) {
        next_file = {path, filter};
        InsertDataFromFile(*editor);
    }
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Select(TAPLGeneralEditWin* editor, int top, int left, int bottom, int right) {
        editor->Grid->setCurrentIndex(editor->Model->index(top, left));
        editor->Grid->selectionModel()->select(
            QItemSelection(editor->Model->index(top, left), editor->Model->index(bottom, right)),
            QItemSelectionModel::ClearAndSelect);
    }

    EngineWindow session;
    QTemporaryDir folder;
    ArrayFileChooser kept_chooser;
};

}  // namespace

// Copy of Boolean cells puts the float matrix of the selection on the
// clipboard, with the engine's text beside it; an array of object
// references copies nothing.
TEST_F(ArrayEditorFiles, CopyPutsAFloatMatrixOnTheClipboard) {
    TAPLGeneralEditWin* editor = Make("B", "2 3⍴1 0 1 0 1 1");
    ASSERT_NE(editor, nullptr);
    Select(editor, 0, 1, 1, 2);
    editor->EditMenuClick();
    EXPECT_TRUE(editor->EditCopyItem->isEnabled());
    EXPECT_FALSE(editor->EditCutItem->isEnabled());
    editor->EditCopyItemClick();
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(ARRAY_MIME_TYPE));
    QByteArray block = QApplication::clipboard()->mimeData()->data(ARRAY_MIME_TYPE);
    ASSERT_EQ(block.size(), 20 + 4 * 8);
    const auto* r = reinterpret_cast<const uint8_t*>(block.constData());
    EXPECT_EQ(load_le32(r + RECORD_TOTAL), 52u);
    EXPECT_EQ(load_le32(r + RECORD_TYPE), 0x80009u);
    EXPECT_EQ(load_le32(r + RECORD_SHAPE), 2u);
    EXPECT_EQ(load_le32(r + RECORD_SHAPE + 4), 2u);
    double values[4];
    std::memcpy(values, r + 20, sizeof values);
    EXPECT_EQ(std::vector<double>(values, values + 4), (std::vector<double>{0, 1, 1, 1}));

    QApplication::clipboard()->setText("kept");
    auto* objects = new TAPLGeneralEditWin(session.window);
    Record handles(RECORD_HEADER_BYTES + 4 + 8, 0);
    store_le32(handles.data() + RECORD_TOTAL, uint32_t(handles.size()));
    store_le32(handles.data() + RECORD_TYPE, 0x4000Eu);
    store_le32(handles.data() + RECORD_SHAPE, 2);
    store_le32(handles.data() + RECORD_SHAPE + 8, 5);
    ASSERT_EQ(objects->OpenArray("R", ArrayCopy(handles.begin(), handles.end()), 1, session.task->shell), EDIT_OPENED);
    objects->show();
    Select(objects, 0, 0, 0, 1);
    objects->EditCopyItemClick();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(ARRAY_MIME_TYPE));
}

// A 3 by 3 block pasted at the last cell of a 2 by 2 matrix grows it to 4
// by 4 and selects the pasted block; the fix takes it to the workspace.
TEST_F(ArrayEditorFiles, PasteGrowsTheArray) {
    TAPLGeneralEditWin* source = Make("S", "3 3⍴10×⍳9");
    ASSERT_NE(source, nullptr);
    source->EditSelectAllItemClick();
    source->EditCopyItemClick();
    TAPLGeneralEditWin* editor = Make("P", "2 2⍴⍳4");
    ASSERT_NE(editor, nullptr);
    Select(editor, 1, 1, 1, 1);
    editor->EditMenuClick();
    EXPECT_TRUE(editor->EditPasteItem->isEnabled());
    editor->EditPasteItemClick();
    EXPECT_EQ(editor->TextShape->text(), "4x4");
    EXPECT_TRUE(editor->arrayChanged);
    QModelIndexList selected = editor->Grid->selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), 9);
    EXPECT_EQ(editor->Grid->currentIndex(), editor->Model->index(1, 1));
    ASSERT_EQ(Fix(editor), 0);
    EXPECT_EQ(Show("⍴P"), "4 4");
    EXPECT_EQ(Show("P[2;]"), "3 10 20 30");
    EXPECT_EQ(Show("P[4;]"), "0 70 80 90");
    EXPECT_EQ(Show("P[1;]"), "1 2 0 0");
}

// While a cell is being edited the Edit menu works on its text.
TEST_F(ArrayEditorFiles, EditMenuFollowsTheCellEditor) {
    TAPLGeneralEditWin* editor = Make("C", "2 2⍴⍳4");
    ASSERT_NE(editor, nullptr);
    QApplication::clipboard()->setText("7");
    editor->Grid->setCurrentIndex(editor->Model->index(0, 0));
    editor->Grid->edit(editor->Model->index(0, 0));
    QLineEdit* cell = editor->CellEditor();
    ASSERT_NE(cell, nullptr);
    cell->deselect();
    editor->EditMenuClick();
    EXPECT_FALSE(editor->EditCopyItem->isEnabled());
    EXPECT_FALSE(editor->EditCutItem->isEnabled());
    EXPECT_TRUE(editor->EditPasteItem->isEnabled());
    EXPECT_TRUE(editor->EditPasteUniItem->isEnabled());
    editor->EditSelectAllItemClick();
    editor->EditMenuClick();
    EXPECT_TRUE(editor->EditCutItem->isEnabled());
    EXPECT_TRUE(editor->EditCopyUniItem->isEnabled());
    editor->EditPasteItemClick();
    EXPECT_EQ(cell->text(), "7");
    editor->Grid->CommitPendingEdit();
    EXPECT_EQ(editor->Model->data(editor->Model->index(0, 0), Qt::DisplayRole).toString(), "7");
    editor->EditMenuClick();
    EXPECT_TRUE(editor->EditCopyItem->isEnabled());
    EXPECT_FALSE(editor->EditPasteUniItem->isEnabled());
    EXPECT_FALSE(editor->EditDeleteItem->isEnabled());
}

// The Edit items act on the text view of a character array through the
// clipboard; typing and pasting undo before the array's own changes.
TEST_F(ArrayEditorFiles, EditMenuActsOnTheTextView) {
    TAPLGeneralEditWin* editor = Make("T", "'alpha',(⎕UCS 13),'br⍴vo'");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->TextViewShown());
    MRichEdit* text = editor->TextView->Contents;
    enum Action { Copy, Cut, Paste, Delete, SelectAllCopy, CopyUnicode, PasteUnicode };
    struct Case {
        Action action;
        int start, length;   // the selection
        const char* before;  // the clipboard beforehand
        const char* shown;   // the text afterwards
        const char* copied;  // the clipboard afterwards
    } cases[] = {
        {Copy, 0, 5, "", "alpha\nbr⍴vo", "alpha"},
        {Cut, 6, 5, "", "alpha\n", "br⍴vo"},
        {Paste, 0, 5, "x←⍳3\r\ny", "x←⍳3\ny\nbr⍴vo", "x←⍳3\r\ny"},
        {Delete, 5, 1, "kept", "alphabr⍴vo", "kept"},
        {SelectAllCopy, 0, 0, "", "alpha\nbr⍴vo", "alpha\nbr⍴vo"},
        {CopyUnicode, 8, 3, "", "alpha\nbr⍴vo", "⍴vo"},
        {PasteUnicode, 11, 0, "!", "alpha\nbr⍴vo!", "!"},
    };
    for (const Case& c : cases) {
        int row = int(&c - cases);
        editor->TextView->Show(editor->array, 0);
        if (*c.before)
            QApplication::clipboard()->setText(QString::fromUtf8(c.before));
        else
            QApplication::clipboard()->clear();
        text->SetSel(c.start, c.length);
        editor->EditMenuClick();
        EXPECT_EQ(editor->EditCopyItem->isEnabled(), c.length > 0) << row;
        EXPECT_EQ(editor->EditCutItem->isEnabled(), c.length > 0) << row;
        EXPECT_EQ(editor->EditPasteItem->isEnabled(), *c.before != 0) << row;
        EXPECT_TRUE(editor->EditSelectAllItem->isEnabled()) << row;
        switch (c.action) {
            case Copy:
                editor->EditCopyItem->trigger();
                break;
            case Cut:
                editor->EditCutItem->trigger();
                break;
            case Paste:
                editor->EditPasteItem->trigger();
                break;
            case Delete:
                editor->EditDeleteItem->trigger();
                break;
            case SelectAllCopy:
                editor->EditSelectAllItem->trigger();
                editor->EditMenuClick();
                editor->EditCopyItem->trigger();
                break;
            case CopyUnicode:
                editor->EditCopyUniItem->trigger();
                break;
            case PasteUnicode:
                editor->EditPasteUniItem->trigger();
                break;
        }
        EXPECT_EQ(text->toPlainText(), QString::fromUtf8(c.shown)) << row;
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(c.copied)) << row;
    }
    EXPECT_FALSE(editor->Grid->isVisible()) << "the grid untouched";

    // The last paste undoes; the fix then takes the text as it was.
    emit editor->EditMenu->aboutToShow();
    EXPECT_TRUE(editor->EditUndoItem->isEnabled());
    editor->EditUndoItem->trigger();
    EXPECT_EQ(text->toPlainText(), "alpha\nbr⍴vo");
    QApplication::clipboard()->setText("Z");
    text->SetSel(0, 1);
    editor->EditPasteItemClick();
    ASSERT_EQ(Fix(editor), 0);
    EXPECT_EQ(Show("5↑T"), "Zlpha");
}

// A character array reads a text file into its text view and saves its
// text as the function editor does: UTF-8, any line end read as one; a
// file that cannot be read is refused and changes nothing.
TEST_F(ArrayEditorFiles, TextFilesOfACharacterArray) {
    struct Case {
        const char* name;
        const char* value;
        QByteArray file;   // what is read, over the whole text
        QByteArray saved;  // what is saved back
        const char* shape;
    } cases[] = {
        {"V", "'old'", "first ⍳⍴ line\nsecond\n", "first ⍳⍴ line\nsecond\n", "20"},
        {"W", "'old'", "one\r\ntwo\rthree", "one\ntwo\nthree", "13"},
    };
    for (const Case& c : cases) {
        TAPLGeneralEditWin* editor = Make(c.name, c.value);
        ASSERT_NE(editor, nullptr) << c.name;
        emit editor->FileMenu->aboutToShow();
        EXPECT_EQ(editor->InserttextfileItem->text(), INSERT_TEXT_CAPTION) << c.name;
        EXPECT_TRUE(editor->InserttextfileItem->isEnabled()) << c.name;
        EXPECT_TRUE(editor->SaveTextFileItem->isEnabled()) << c.name;
        QString in = folder.filePath(QString(c.name) + ".in"), out = folder.filePath(QString(c.name) + ".txt");
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
        file.close();
        editor->EditSelectAllItemClick();
        next_file = {in, 1};
        editor->InserttextfileItem->trigger();
        next_file = {out, 1};
        editor->SaveTextFileItem->trigger();
        EXPECT_EQ(proposed_name, c.name);
        EXPECT_EQ(Bytes(out), c.saved) << c.name;
        ASSERT_EQ(Fix(editor), 0) << c.name;
        EXPECT_EQ(Show("⍴" + std::string(c.name)), c.shape) << c.name;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" / ").toStdString();

    TAPLGeneralEditWin* editor = Make("U", "'kept'");
    ASSERT_NE(editor, nullptr);
    for (const QString& path : {folder.filePath("missing.txt"), folder.path()}) {
        next_file = {path, 1};
        editor->InserttextfileItem->trigger();
    }
    EXPECT_EQ(boxes, (QStringList{QString(CANNOT_READ_FILE_FORMAT).arg(folder.filePath("missing.txt")),
                                  QString(CANNOT_READ_FILE_FORMAT).arg(folder.path())}));
    EXPECT_EQ(editor->TextView->Contents->toPlainText(), "kept");
    EXPECT_FALSE(editor->TextView->IsModified());
}

// Each text form saved by the engine reads back as the same array, into a
// matrix, an empty vector or a scalar, each grown to take it; a CSV file
// saved, read into another array and saved again is the same bytes.
TEST_F(ArrayEditorFiles, SaveAndReadBackEachForm) {
    TAPLGeneralEditWin* editor = Make("M", "2 3⍴1 2.5 ¯3 40 5 6");
    ASSERT_NE(editor, nullptr);
    struct Case {
        const char* file;
        int save_filter;
        int open_filter;
        const char* marker;
        const char* into;  // the array the file is read into
    } cases[] = {
        {"m.csv", 4, 1, "2.5,", "1 1⍴0"},
        {"m.tsv", 5, 2, "2.5\t", "⍳0"},
        {"m.slk", 6, 3, "ID;", "0"},
    };
    for (const Case& c : cases) {
        QString path = folder.filePath(c.file);
        Save(editor, path, c.save_filter);
        QByteArray saved = Bytes(path);
        EXPECT_TRUE(saved.contains(c.marker)) << c.file << ": " << saved.toStdString();
        TAPLGeneralEditWin* back = Make(std::string("R") + char('A' + (&c - cases)), c.into);
        ASSERT_NE(back, nullptr);
        Insert(back, path, c.open_filter);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" / ").toStdString();
        EXPECT_EQ(back->TextShape->text(), "2x3") << c.file;
        EXPECT_EQ(back->Model->data(back->Model->index(0, 1), Qt::DisplayRole).toString(), "2.5") << c.file;
        EXPECT_EQ(back->Model->data(back->Model->index(0, 2), Qt::DisplayRole).toString(), "¯3") << c.file;
        if (c.save_filter == 4) {
            Save(back, folder.filePath("again.csv"), 4);
            EXPECT_EQ(Bytes(folder.filePath("again.csv")), saved);
        }
    }
    Save(editor, folder.filePath("m.html"), 7);
    EXPECT_TRUE(Bytes(folder.filePath("m.html")).contains("<TD"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" / ").toStdString();
}

// The proposed file name drops a dotted name's class; a file that cannot
// be read or converted is reported and changes nothing; a cancelled dialog
// does nothing.
TEST_F(ArrayEditorFiles, FileNamesAndFailures) {
    struct Name {
        const char* name;
        const char* proposed;
    } names[] = {{"Point.x", "x"}, {"M", "M"}, {"A.b.c", "b.c"}};
    for (const Name& n : names) EXPECT_EQ(ProposedFileName(n.name), n.proposed);
    TAPLGeneralEditWin* editor = Make("F", "2 2⍴⍳4");
    ASSERT_NE(editor, nullptr);
    Save(editor, QString(), 1);
    EXPECT_EQ(proposed_name, "F");
    EXPECT_TRUE(boxes.isEmpty());

    Insert(editor, folder.filePath("missing.csv"), 1);
    Insert(editor, folder.path(), 1);
    QFile bad(folder.filePath("bad.slk"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a sylk file\r\n");
    bad.close();
    Insert(editor, bad.fileName(), 3);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0], READ_FILE_FAILED);
    EXPECT_EQ(boxes[1], READ_FILE_FAILED);
    EXPECT_TRUE(boxes[2].startsWith("Could not import data - ")) << boxes[2].toStdString();
    EXPECT_FALSE(editor->arrayChanged);
    EXPECT_EQ(editor->TextShape->text(), "2x2");

    boxes.clear();
    Save(editor, folder.path(), 4);
    EXPECT_EQ(boxes.value(0), WRITE_FILE_FAILED);
}

// The text of each page of a printed PDF file, runs of blanks made one.
static QStringList PdfLines(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    if (!p.waitForFinished(WAIT_MS)) return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (!line.simplified().isEmpty()) lines << line.simplified();
    return lines;
}

// Print asks the engine across the link for the array's plain text, the
// display of nested items included, and prints it to the printer (a PDF
// file here); the text view of a character array prints as typed; an array
// the engine cannot show as text is reported with nothing printed.
TEST_F(ArrayEditorFiles, PrintsTheArrayToPdf) {
    QPrinter& printer = ApplicationPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    PrintDialogRunner kept = RunPrintDialog;
    RunPrintDialog = [](QPrinter&, bool) { return true; };
    auto print = [&](TAPLGeneralEditWin* editor, const QString& pdf) {
        printer.setOutputFileName(folder.filePath(pdf));
        bool done = false;
        PrintArray(*editor, [&done] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, WAIT_MS)) << pdf.toStdString();
    };
    struct Case {
        const char* name;
        const char* value;
        QStringList lines;  // the printed lines
    } cases[] = {
        {"Q", "3 2⍴11 22 33 44 55 666", {"11 22", "33 44", "55 666"}},
        {"V", "1.5 ¯2 300", {"1.5 -2 300"}},
        {"N", "2 2⍴1 (2 3) 'ab' 4", {"1 2 3", "ab 4"}},
    };
    for (const Case& c : cases) {
        TAPLGeneralEditWin* editor = Make(c.name, c.value);
        ASSERT_NE(editor, nullptr) << c.name;
        QString pdf = QString(c.name) + ".pdf";
        print(editor, pdf);
        EXPECT_TRUE(boxes.isEmpty()) << c.name << ": " << boxes.join(" / ").toStdString();
        QString lines = PdfLines(folder.filePath(pdf)).join(u'\n');
        EXPECT_TRUE(lines.contains(c.lines.join(u'\n'))) << c.name << ": " << lines.toStdString();
        EXPECT_FALSE(editor->arrayChanged) << c.name;
    }

    TAPLGeneralEditWin* text = Make("T", "'alpha',(⎕UCS 13),'bravo'");
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->TextViewShown());
    text->TextView->Contents->moveCursor(QTextCursor::End);
    text->TextView->Contents->insertPlainText("\ncharlie");
    print(text, "T.pdf");
    QString lines = PdfLines(folder.filePath("T.pdf")).join(u'\n');
    EXPECT_TRUE(lines.contains("alpha\nbravo\ncharlie")) << lines.toStdString();
    ASSERT_EQ(Fix(text), 0);
    EXPECT_EQ(Show("⍴T"), "19");

    auto* objects = new TAPLGeneralEditWin(session.window);
    Record handles(RECORD_HEADER_BYTES + 4 + 8, 0);
    store_le32(handles.data() + RECORD_TOTAL, uint32_t(handles.size()));
    store_le32(handles.data() + RECORD_TYPE, 0x4000Eu);
    store_le32(handles.data() + RECORD_SHAPE, 2);
    ASSERT_EQ(objects->OpenArray("R", ArrayCopy(handles.begin(), handles.end()), 1, session.task->shell), EDIT_OPENED);
    boxes.clear();
    print(objects, "R.pdf");
    RunPrintDialog = kept;
    printer.setOutputFileName(QString());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString(PRINT_FAILED_PREFIX) + "Array holds items that cannot be shown as text");
    EXPECT_FALSE(QFile::exists(folder.filePath("R.pdf")));
}

// Find in the text view of a character array through the editors' find
// dialog; with the grid the find items are disabled and do nothing.
TEST_F(ArrayEditorFiles, FindInTheTextView) {
    TAPLGeneralEditWin* grid = Make("G", "2 2⍴⍳4");
    ASSERT_NE(grid, nullptr);
    TAPLFindDialog* d = FindDialog();
    d->EditFind->setText("bra");
    d->EditReplace->setText("BRA");
    grid->EditMenuClick();
    for (QAction* item :
         {grid->EditFindItem, grid->EditFindNextItem, grid->EditFindSelectionItem, grid->EditReplaceItem})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    d->SetTarget(nullptr);
    grid->EditFindNextItem->trigger();
    EXPECT_EQ(d->Finder(), nullptr);

    TAPLGeneralEditWin* editor = Make("T", "'alpha',(⎕UCS 13),'bravo',(⎕UCS 13),'zebra'");
    ASSERT_NE(editor, nullptr);
    MRichEdit* text = editor->TextView->Contents;
    editor->EditMenuClick();
    EXPECT_TRUE(editor->EditFindItem->isEnabled());
    EXPECT_TRUE(editor->EditFindNextItem->isEnabled());
    EXPECT_FALSE(editor->EditFindSelectionItem->isEnabled());
    editor->EditFindNextItem->trigger();
    EXPECT_EQ(d->Finder(), editor);
    EXPECT_EQ(text->GetSelText(), "bra");
    EXPECT_EQ(text->SelStart(), 6);
    editor->EditReplaceItem->trigger();
    EXPECT_EQ(text->toPlainText(), "alpha\nBRAvo\nzebra");
    EXPECT_EQ(text->SelStart(), 14) << "the next match selected";
    d->EditFind->setText("alpha");
    editor->EditFindNextItem->trigger();
    EXPECT_EQ(text->SelStart(), 0) << "wrapped";
    editor->EditMenuClick();
    EXPECT_TRUE(editor->EditFindSelectionItem->isEnabled());
    d->EditFind->clear();
    d->EditReplace->clear();
    ASSERT_EQ(Fix(editor), 0);
    EXPECT_EQ(Show("T[6+⍳5]"), "BRAvo");
}

// The File menu offers the data items; an element editor leaves the fix
// and the Window menu's ways out disabled.
TEST_F(ArrayEditorFiles, MenusAndTheirStates) {
    TAPLGeneralEditWin* editor = Make("N", "2 2⍴1 (2 3) 'ab' 4");
    ASSERT_NE(editor, nullptr);
    QStringList file;
    for (QAction* item : editor->FileMenu->actions())
        if (!item->isSeparator()) file << item->text();
    EXPECT_EQ(file, (QStringList{"&Save (fix) in Workspace", "&Insert data from file...", "&Save as file...",
                                 "&Print Window...", "&Close"}));
    QStringList bar;
    for (QAction* menu : editor->menuBar()->actions()) bar << menu->text();
    EXPECT_EQ(bar.mid(0, 2), (QStringList{"&File", "&Edit"}));
    emit editor->FileMenu->aboutToShow();
    EXPECT_TRUE(editor->EditFixItem->isEnabled());
    EXPECT_TRUE(editor->PrintWindowItem->isEnabled());
    EXPECT_TRUE(editor->SaveTextFileItem->isEnabled());

    editor->Grid->setCurrentIndex(editor->Model->index(0, 1));
    // The element editor opens modal and the call returns at once.
    editor->ButtonElementEditClick();
    {
        TAPLGeneralEditWin* sub = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<TAPLGeneralEditWin*>(w); e && e->elementEditor && e->isVisible()) sub = e;
        ASSERT_NE(sub, nullptr);
        emit sub->FileMenu->aboutToShow();
        EXPECT_FALSE(sub->EditFixItem->isEnabled());
        EXPECT_TRUE(sub->PrintWindowItem->isEnabled());
        emit sub->WindowMenu->aboutToShow();
        EXPECT_FALSE(sub->WindowNextWindow->isEnabled());
        EXPECT_FALSE(sub->WindowCloseAllItem->isEnabled());
        EXPECT_FALSE(sub->WindowTileItem->isEnabled());
        sub->close();
    }
    emit editor->WindowMenu->aboutToShow();
    EXPECT_TRUE(editor->WindowTileItem->isEnabled());
}

// The Tools menu opens the workspace tools and sizes the window's font;
// Help looks up the text view's word and opens the keyboard layout; an
// element editor disables the items that leave it.
TEST_F(ArrayEditorFiles, ToolsAndHelpMenus) {
    TAPLGeneralEditWin* editor = Make("N", "2 2⍴1 (2 3) 'ab' 4");
    ASSERT_NE(editor, nullptr);
    QStringList bar, tools, help;
    for (QAction* menu : editor->menuBar()->actions()) bar << menu->text();
    // Attributes last, as in the function editor: disabled but for a
    // member of a class.
    EXPECT_EQ(bar, (QStringList{"&File", "&Edit", "&Tools", "&Window", "&Help", "&Attributes"}));
    EXPECT_FALSE(editor->AttributesMenu->isEnabled());
    for (QAction* item : editor->OptionsMenu->actions())
        if (!item->isSeparator()) tools << item->text();
    EXPECT_EQ(tools, (QStringList{"&Workspace Explorer", "&Control Browser", "&Font Size"}));
    for (QAction* item : editor->HelpMenu->actions())
        if (!item->isSeparator()) help << item->text();
    EXPECT_EQ(help, (QStringList{"&Contents", "&Search for Help On...", "&Help on Selected Item", "&Keyboard Layout",
                                 "&Tarnwick Home Page...", "&About..."}));
    emit editor->OptionsMenu->aboutToShow();
    EXPECT_TRUE(editor->SpecialWSExplorerItem->isEnabled());
    emit editor->HelpMenu->aboutToShow();
    EXPECT_FALSE(editor->HelpContextItem->isEnabled()) << "no help on the grid";
    EXPECT_TRUE(editor->HelpKeyboardItem->isEnabled());

    int dpi = ScreenDpi(editor);
    editor->SpecialFontItemClick(18, dpi);
    EXPECT_EQ(editor->Grid->font().pointSize(), FontSizeForItem(18, dpi));
    emit editor->OptionsMenu->aboutToShow();
    for (QAction* item : editor->FontItems)
        EXPECT_EQ(item->isChecked(), item->data().toInt() == 18) << item->text().toStdString();

    editor->Grid->setCurrentIndex(editor->Model->index(0, 1));
    // The element editor opens modal and the call returns at once.
    editor->ButtonElementEditClick();
    {
        TAPLGeneralEditWin* sub = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<TAPLGeneralEditWin*>(w); e && e->elementEditor && e->isVisible()) sub = e;
        ASSERT_NE(sub, nullptr);
        emit sub->OptionsMenu->aboutToShow();
        EXPECT_FALSE(sub->SpecialWSExplorerItem->isEnabled());
        EXPECT_FALSE(sub->SpecialCtrlBrowserItem->isEnabled());
        emit sub->HelpMenu->aboutToShow();
        EXPECT_FALSE(sub->HelpKeyboardItem->isEnabled());
        sub->close();
    }

    TAPLGeneralEditWin* text = Make("H", "'x←⍴⍵'");
    ASSERT_NE(text, nullptr);
    text->TextView->Contents->SetSel(2, 0);
    emit text->HelpMenu->aboutToShow();
    EXPECT_TRUE(text->HelpContextItem->isEnabled());
    EXPECT_EQ(text->HelpContextItem->text(), "Help on Item at Cursor");
    QStringList opened;
    auto kept = OpenHelpPage;
    OpenHelpPage = [&opened](const QString& path) { opened << path; };
    EXPECT_FALSE(text->HelpContextItemClick().isEmpty());
    OpenHelpPage = kept;
    EXPECT_EQ(opened.size(), 1);
    text->TextView->Contents->SetSel(0, 1);
    emit text->HelpMenu->aboutToShow();
    EXPECT_FALSE(text->HelpContextItem->isEnabled()) << "a name has no topic";
    EXPECT_EQ(text->HelpContextItem->text(), "&Help on Selected Item");
}
