// Shows the workspace explorer beside its session and the results of a
// workspace search, bound to a real engine, on the X server of DISPLAY, and
// takes a picture of the screen; prints the workspace listing of the same
// workspace to a PDF file; then defines a class and pictures the explorer
// on it, its members grouped and its summary shown.
// Arguments: the picture file, the PDF file, the class picture file.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTreeView>

#include <cstdio>

#include "frontend/app/preferences.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/print_services.h"
#include "frontend/session/searchresults.h"
#include "frontend/session/wsexplorer.h"
#include "tests/frontend_session/engine_window.h"

using namespace kovawin;
using namespace kovawin::engine_window;

namespace {

constexpr int WAIT_MS = 10000;

int Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: explorer_picture picture.png listing.pdf class.png");
    QString picture = argv[1], pdf = argv[2];
    QApplication app(argc, argv);
    EngineWindow session;
    if (!session.window) return Fail("no engine");
    auto prompt = [&] { return QTest::qWaitFor([&] { return session.AtPrompt(); }, WAIT_MS); };
    if (!prompt()) return Fail("no prompt");
    const char* lines[] = {"⎕FX 'R←AVERAGE X' 'R←(+/X)÷⍴X'",
                           "⎕FX 'R←A PLUS B' 'R←A+B'",
                           "⎕FX 'R←(F EACH) X' 'R←F¨X'",
                           "table←3 4⍴⍳12",
                           "name←'Kova'",
                           "scores←72 85 91"};
    for (const char* line : lines) {
        session.Type(line);
        if (!prompt()) return Fail(line);
    }
    session.window->move(20, 20);
    session.window->resize(600, 300);
    session.window->show();
    TAPLExplorer* explorer = ShowExplorer(session.task->shell, session.window);
    if (!QTest::qWaitFor([&] { return explorer->refreshCount > 0; }, WAIT_MS)) return Fail("no tree");
    explorer->move(660, 20);

    // Find All of the whole word X, case-sensitive; the second match is
    // shown, and an edit next to the first greys that one.
    TAPLSearchDialog* dialog = SearchDialog();
    dialog->opener = session.window;
    dialog->EditFind->setText("X");
    dialog->CheckBoxWholeWord->setChecked(true);
    dialog->CheckBoxCaseSensitive->setChecked(true);
    TAPLSearchResults* results = dialog->OKBtnClick();
    if (!results) return Fail("no results window");
    results->move(20, 360);
    results->resize(619, 500);
    QSignalSpy matched(results, &TAPLSearchResults::MatchShown);
    if (!matched.wait(WAIT_MS)) return Fail("no match shown");
    results->EdReplace->setText("Y");
    results->ListBoxResults->setCurrentIndex(results->ListBoxResults->model()->index(1, 0));
    results->ListBoxResultsClick();
    results->Contents->SetSel(results->Matches()[0].position + 1, 0);
    results->Contents->ReplaceSel("s");
    results->SelectMatch(1);
    results->ListBoxResults->setFocus();
    QStandardItem* average = explorer->Model->item(0)->child(0);
    QSignalSpy shown(explorer, &TAPLExplorer::PaneShown);
    explorer->TreeViewObjects->setCurrentIndex(average->index());
    if (!shown.wait(WAIT_MS)) return Fail("no pane");
    if (!QTest::qWaitForWindowExposed(explorer) || !QTest::qWaitForWindowExposed(session.window) ||
        !QTest::qWaitForWindowExposed(results))
        return Fail("not shown");
    QTest::qWait(300);  // let the window manager-free server take the last paint
    if (QProcess::execute("import", {"-window", "root", picture}) != 0) return Fail("import failed");

    Prefs.values.print_header = true;
    Prefs.values.print_footer = true;
    RunPrintDialog = [pdf](QPrinter& printer, bool) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    QSignalSpy printed(session.window, &TAPLSessionWin::ListingPrinted);
    session.window->PrintWorkspaceListing();
    if (!printed.wait(WAIT_MS) || printed.first().first().toInt() != PRINT_DONE) return Fail("no listing");
    results->SetModified(false);

    // A class and a class derived from it, typed line by line (a method's
    // lines answered at its line-number prompts).
    const char* class_lines[] = {"∇Account {", "Balance←0", "Owner", "∇Account N", "Owner←N", "∇",
                                 "∇Deposit X", "Balance←Balance+X", "∇", "∇R←Statement ⍝ owner and balance",
                                 "R←Owner,': ',⍕Balance", "∇", "}",
                                 "∇Savings: Account {", "Rate←0.02", "∇AddInterest", "Balance←Balance×1+Rate", "∇",
                                 "}"};
    int body = 0;
    for (const char* line : class_lines) {
        const std::string text = line;
        if (text.rfind("∇", 0) == 0 && text != "∇" && text.find('{') == std::string::npos) body = 1;
        else if (text == "∇") body = 0;
        else if (body > 0) ++body;
        QString next = body > 0 ? QString("[%1] ").arg(body) : QString("      ");
        session.Type(line);
        MRichEdit* text_control = session.window->Contents;
        if (!QTest::qWaitFor(
                [&] {
                    return session.task->IsAwaitingInput() &&
                           text_control->GetLine(text_control->GetLineCount() - 1, 80) == next;
                },
                WAIT_MS))
            return Fail(line);
    }
    session.Type("1");
    if (!prompt()) return Fail("no prompt after the class");
    int merged = explorer->refreshCount;
    if (!QTest::qWaitFor([&] { return explorer->refreshCount > merged; }, WAIT_MS)) return Fail("no class tree");
    QStandardItem* account = nullptr;
    for (int r = 0; r < explorer->Model->rowCount(); ++r)
        if (explorer->Model->item(r)->text() == "Classes") account = explorer->Model->item(r)->child(0);
    if (!account || account->text() != "Account") return Fail("no class node");
    explorer->TreeViewObjects->expandAll();
    explorer->resize(760, 520);
    explorer->Splitter1->setSizes({200, 560});
    QSignalSpy summary(explorer, &TAPLExplorer::PaneShown);
    explorer->TreeViewObjects->setCurrentIndex(account->index());
    if (!summary.wait(WAIT_MS)) return Fail("no class summary");
    explorer->raise();
    explorer->activateWindow();
    QTest::qWait(300);
    if (QProcess::execute("import", {"-window", "root", argv[3]}) != 0) return Fail("import failed");
    std::printf("saved %s, %s and %s\n", argv[1], argv[2], argv[3]);
    return 0;
}
