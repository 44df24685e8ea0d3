// TAPLCompareWin: two texts side by side, the source read-only on the left
// and the destination, the editor's own text control, on the right; the
// differences painted as grey bands over their lines and linked across the
// gutter between the panes; the difference list below with Apply and
// Unapply.  The window is an editor, so the destination is saved with the
// editor's own commands.  Both panes are driven by the window's own scroll
// bars and kept showing corresponding lines side by side.
#pragma once

#include <QColor>
#include <QSplitter>
#include <QSplitterHandle>

#include <functional>

#include "frontend/session/editorwin.h"
#include "frontend/tools/compare_items.h"
#include "frontend/tools/compare_lines.h"

class QListView;
class QPushButton;
class QScrollBar;

namespace kovawin {

class DifferenceListModel;
class TAPLCompareWin;

inline constexpr const char* COMPARE_TITLE = "Compare results";
inline constexpr const char* COMPARE_OUT_OF_MEMORY = "Cannot complete operation - out of memory";
inline constexpr const char* COMPARE_LINE_ENDS_WARNING = "Line endings are inconsistent";
inline constexpr const char* COMPARE_WARNING_TITLE = "Warning";
inline constexpr const char* COMPARE_BUSY_FORMAT = "Error getting information for %1 - function executing";
inline constexpr const char* COMPARE_NOT_FOUND_FUNCTION = "Function %1 not found";
inline constexpr const char* COMPARE_NOT_FOUND_VARIABLE = "Variable %1 not found";
inline constexpr const char* COMPARE_ATTRIBUTES_DIFFER = "Member attributes differ.\r\n\r\nSource is %1\r\nDestination is %2";
inline constexpr const char* COMPARE_FIND_CAPTION = "&Find...";
inline constexpr const char* COMPARE_FIND_CHANGE_CAPTION = "&Find/Change...";
inline constexpr int COMPARE_GUTTER_WIDTH = 34;
inline constexpr int COMPARE_ITEM_HEIGHT = 16;
// The kind of a text that is a file (beside the editor's object kinds).
inline constexpr int COMPARE_TEXT_FILE = 5;

// The gutter between the panes, on which the links are painted.
class CompareGutter : public QSplitterHandle {
    Q_OBJECT
public:
    CompareGutter(Qt::Orientation orientation, QSplitter* parent, TAPLCompareWin* window);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TAPLCompareWin* window_;
};

class CompareSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit CompareSplitter(TAPLCompareWin* window);

protected:
    QSplitterHandle* createHandle() override;

private:
    TAPLCompareWin* window_;
};

// What a text pane needs painted over it: the bands of its differences.
class BandOverlay : public QWidget {
    Q_OBJECT
public:
    BandOverlay(MRichEdit* pane, TAPLCompareWin* window);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MRichEdit* pane_;
    TAPLCompareWin* window_;
};

class TAPLCompareWin : public TAPLEditWin {
    Q_OBJECT
public:
    explicit TAPLCompareWin(QWidget* owner = nullptr);
    ~TAPLCompareWin() override;

    // Loading, in the order a starter uses them: the options, the source,
    // the destination (a text, or a workspace item through OpenObject),
    // then the comparison and the showing.
    void SetSourceText(const QString& name, const QString& text, int kind);
    void SetDestinationText(const QString& name, const QString& text, int kind);
    int RunComparison();
    void ShowResults();

    // The selected difference turned into the source's lines, and back.
    void ApplyDifference();
    void UnapplyDifference();
    void SelectDifference(int index);

    // Pane alignment and scrolling.
    int LineHeight() const;
    int CharWidth() const;
    int HorizontalOffset(MRichEdit* pane) const;
    void SetHorizontalOffset(MRichEdit* pane, int columns);
    void UpdateScrollBars();
    void AlignSourceToDestination();
    void AlignDestinationToSource();
    void AlignPanes();
    void ShowDifference(const Difference& d);
    void VerticalScrollBarScroll(int position);
    void HorizontalScrollBarScroll(int position);

    // Painting.
    void PaintDifferenceBands(MRichEdit* pane, QPainter& painter);
    void PaintGutter(QWidget* gutter, QPainter& painter);
    void DrawLink(QPainter& painter, QPoint p0, QPoint p1, QPoint p2, QPoint p3, bool selected, int gutterHeight);
    void InvalidatePanes();

    // The pane that has the window's focus, the destination unless it is
    // the source: the find commands, Copy, Copy as Unicode and Select All
    // act on it, and the Edit menu offers what that pane allows.
    MRichEdit* TextControl() const override;
    void EditMenuClick() override;
    // The editor's find and replace, then the other pane follows.
    void FindNext() override;
    void ReplaceNext() override;
    void ReplaceAll() override;

    QWidget* PanelLeft;
    QWidget* PanelRight;
    QLabel* LabelSource;
    QLabel* LabelDestination;
    MRichEdit* Source;
    CompareSplitter* HorizontalSplitter;
    QScrollBar* VerticalScrollBar;
    QScrollBar* HorizontalScrollBar;
    QSplitter* VerticalSplitter;
    QPushButton* ButtonApply;
    QPushButton* ButtonUnapply;
    QLabel* LabelDifferenceCount;
    QListView* ListBox;
    DifferenceListModel* DifferenceModel;

    QColor DifferenceColour{224, 224, 224};
    QColor SelectedDifferenceColour{192, 192, 192};
    DifferenceList Differences;
    bool ResultsShown = false;
    int MaxSourceLineLength = 0;
    int MaxDestinationLineLength = 0;
    QString LineEnd = "\r\n";
    bool CaseSensitive = true;
    bool IgnoreExtraSpace = false;
    int Granularity = 1;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // An edit of the destination text: the difference list follows it.
    void TrackDestinationEdit(int start, int removed, int added);
    void RefreshList();
    void UpdateButtons();
    void AfterApply();
    // The text of lines [first, first + count) with their line ends, and
    // its character range in the pane.
    static std::pair<int, int> LineRange(const MRichEdit* pane, int first, int count);
    void ReplaceDestination(int start, int length, QString text);
    void PaneScrolled(MRichEdit* pane);
    void AfterFind();

    std::function<void(int, int, int)> editorChange_;
    BandOverlay* sourceBands_ = nullptr;
    BandOverlay* destinationBands_ = nullptr;
    QString shadow_;          // the destination text before the change being noticed
    bool applying_ = false;   // Apply and Unapply keep the list themselves
    bool aligning_ = false;   // a pane is being moved to follow the other
};

// Construction for the task's shell, and release of a window whose start
// failed before it was shown.
TAPLCompareWin* CreateCompareWindow(APLTask& task);
void DestroyCompareWindow(TAPLCompareWin* window);

// Compares two items of the task's workspace (names as "name" or
// "Class.member"): both read by the task's worker, the comparison shown when
// the answer comes; `done` gets 0, 24 or 112 on the GUI thread (the window
// is released when it is not 0).
void CompareWorkspaceItems(TAPLCompareWin* window, APLTask& task, const QString& sourceName,
                           const QString& destinationName, bool textVariables, std::function<void(int)> done = {});
// The same with the source an item of `task` and the destination one of
// `destinationTask` (a workspace comparison's two tasks).
void CompareWorkspaceItems(TAPLCompareWin* window, APLTask& task, APLTask& destinationTask, const QString& sourceName,
                           const QString& destinationName, bool textVariables, std::function<void(int)> done = {});

}  // namespace kovawin
