/*
 * Shows two texts side by side, marks the lines that differ, and lets the destination take over
 * the source's lines one difference at a time. CompareWorkspaceItems has both items loaded, fills
 * the panes, then calls RunComparison, which builds Differences, and ShowResults, which starts the
 * tracking of edits. From then on applying, unapplying and typing update Differences, and the
 * list, the bands, the gutter and the line mapping between the panes are drawn from it. The flags
 * aligning_ and applying_ keep the window's own scrolling and replacing from being taken for the
 * user's.
 */
#include "frontend/tools/comparewin.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "frontend/app/preferences.h"
#include "frontend/core/task.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/clipboard_exchange.h"
#include "frontend/session/editor_text.h"
#include "frontend/session/find_dialog.h"
#include "frontend/session/mrichedit.h"
#include "frontend/tools/compare_difference_model.h"
#include "frontend/tools/compare_win_controller.h"

namespace kovawin {

namespace {

// The anchor row of an alignment whose caret is out of sight.
constexpr int ALIGN_FALLBACK_ROW = 10;
// The height of the band of a difference without lines on a side.
constexpr int EMPTY_BAND_HEIGHT = 3;
// The gutter curves are summed in thousandths of a pixel, so the small integer steps in DrawLink
// are not lost to rounding.
constexpr int LINK_SCALE = 1000;
const QColor OUTLINE_COLOUR(128, 128, 128);

// An installed ask routine answers in place of the box. The box is modal, so the caller goes on
// after the answer; a title other than ERROR_BOX_TITLE gets the warning icon.
int box(QWidget* owner, const QString& title, const QString& text, int buttons) {
    if (editor_boxes.ask) return editor_boxes.ask(owner, title, text, buttons);
    const QMessageBox::Icon icon = title == ERROR_BOX_TITLE ? QMessageBox::Critical : QMessageBox::Warning;
    QMessageBox message(icon, title, text, QMessageBox::StandardButtons(buttons), owner);
    return message.exec();
}

// A member's attribute bits in words: its scope, and for a property its
// access and storage.
QString member_attributes_text(int kind, int attributes) {
    // A private shared property without the read-only bit gives "private read/write class-wide
    // variable"; a method gets its scope alone.
    QString text = attributes & MEMBER_PRIVATE ? "private" : "public";
    if (kind == EDIT_MEMBER_VARIABLE)
        text += QString(attributes & MEMBER_READONLY ? " constant (read-only)" : " read/write") +
                (attributes & MEMBER_SHARED ? " class-wide variable" : " instance variable");
    return text;
}

// Tests one character at a time, so a CR LF pair counts as two ends. It suits texts with one
// character per line end, as the panes have.
bool IsLineEnd(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; }

// Makes a copy. PaneLines returns views into such a copy, so the copy must outlive them.
std::u16string ToU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

// The lines of a pane as views into its text (one line end character).
std::vector<std::u16string_view> PaneLines(const std::u16string& text) { return SplitLines(text); }

// Whether the list item is drawn for an applied difference (italics).
class DifferenceItemDelegate : public QStyledItemDelegate {
public:
    DifferenceItemDelegate(DifferenceListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base fills in the option first, font included; italics set before it could be
        // overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        if (model_->IsApplied(index.row())) option->font.setItalic(true);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), COMPARE_ITEM_HEIGHT};
    }

private:
    DifferenceListModel* model_;
};

}  // namespace

// ---- the gutter and the band overlays

CompareGutter::CompareGutter(Qt::Orientation orientation, QSplitter* parent, TAPLCompareWin* window)
    : QSplitterHandle(orientation, parent), window_(window) {}

void CompareGutter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    window_->PaintGutter(this, painter);
}

CompareSplitter::CompareSplitter(TAPLCompareWin* window) : QSplitter(Qt::Horizontal, window), window_(window) {
    setHandleWidth(COMPARE_GUTTER_WIDTH);
    setChildrenCollapsible(false);
}

// Qt calls this for each widget added to the splitter. The handle before the first widget stays
// hidden, so handle(1) is the gutter between the two panes, which the rest of the window repaints.
QSplitterHandle* CompareSplitter::createHandle() { return new CompareGutter(orientation(), this, window_); }

// The overlay is a child of the pane's viewport and lies over the text. Mouse events pass through
// it to the text, and no background is filled, which would cover the text.
BandOverlay::BandOverlay(MRichEdit* pane, TAPLCompareWin* window)
    : QWidget(pane->viewport()), pane_(pane), window_(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void BandOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    window_->PaintDifferenceBands(pane_, painter);
}

// ---- the window

TAPLCompareWin::TAPLCompareWin(QWidget* owner) : TAPLEditWin(owner) {
    // The base window's central widget is taken out, not deleted: it is needed until the
    // destination pane has moved to its new panel.
    QWidget* editorFrame = takeCentralWidget();
    // The line-number margin is kept (the editor sizes it) but out of sight.
    LineNums->setParent(this);
    LineNums->hide();

    Source = new MRichEdit;
    Source->setReadOnly(true);
    // Both panes get the same shape. Without wrapping, a text line is one row, so the vertical
    // bar's value is a line number. The panes' own bars are hidden but still hold the scroll
    // positions that the two shared bars and the alignment read and set.
    for (MRichEdit* pane : {Source, Contents}) {
        pane->setLineWrapMode(QPlainTextEdit::NoWrap);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane->setFrameShape(QFrame::NoFrame);
    }
    Source->setFont(Contents->font());
    Source->setPalette(Contents->palette());

    auto* outer = new QWidget(this);
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    VerticalSplitter = new QSplitter(Qt::Vertical, outer);
    outerLayout->addWidget(VerticalSplitter);

    auto* top = new QWidget;
    auto* grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    HorizontalSplitter = new CompareSplitter(this);
    PanelLeft = new QWidget;
    PanelRight = new QWidget;
    LabelSource = new QLabel;
    LabelDestination = new QLabel;
    struct Side {
        QWidget* panel;
        const char* caption;
        QLabel* name;
        MRichEdit* pane;
    };
    for (const Side& side : {Side{PanelLeft, "Source:", LabelSource, Source},
                             Side{PanelRight, "Destination:", LabelDestination, Contents}}) {
        auto* column = new QVBoxLayout(side.panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* heading = new QHBoxLayout;
        heading->addWidget(new QLabel(side.caption));
        heading->addWidget(side.name, 1);
        column->addLayout(heading);
        column->addWidget(side.pane, 1);
        HorizontalSplitter->addWidget(side.panel);
    }
    // Deleted only now that the line numbers and the destination pane have other parents; a child
    // still inside the frame would be destroyed with it.
    delete editorFrame;
    VerticalScrollBar = new QScrollBar(Qt::Vertical);
    HorizontalScrollBar = new QScrollBar(Qt::Horizontal);
    grid->addWidget(HorizontalSplitter, 0, 0);
    grid->addWidget(VerticalScrollBar, 0, 1);
    grid->addWidget(HorizontalScrollBar, 1, 0);
    VerticalSplitter->addWidget(top);

    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(2, 2, 2, 2);
    auto* buttons = new QHBoxLayout;
    ButtonApply = new QPushButton("&Apply");
    ButtonApply->setToolTip("Apply change");
    ButtonUnapply = new QPushButton("&Unapply");
    ButtonUnapply->setToolTip("Unapply change");
    LabelDifferenceCount = new QLabel;
    buttons->addWidget(ButtonApply);
    buttons->addWidget(ButtonUnapply);
    buttons->addWidget(LabelDifferenceCount, 1);
    bottomLayout->addLayout(buttons);
    DifferenceModel = new DifferenceListModel(Differences, this);
    ListBox = new QListView;
    ListBox->setModel(DifferenceModel);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox->setUniformItemSizes(true);
    ListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox->setItemDelegate(new DifferenceItemDelegate(DifferenceModel, ListBox));
    bottomLayout->addWidget(ListBox, 1);
    VerticalSplitter->addWidget(bottom);
    VerticalSplitter->setStretchFactor(0, 4);
    VerticalSplitter->setStretchFactor(1, 1);
    setCentralWidget(outer);

    sourceBands_ = new BandOverlay(Source, this);
    destinationBands_ = new BandOverlay(Contents, this);

    setWindowTitle(COMPARE_TITLE);
    objectKind = EDIT_FUNCTION;
    // New destination lines keep the text as typed: the lines are compared
    // with the source's, which indentation would change.
    autoIndent = false;
    ButtonApply->setEnabled(false);
    ButtonUnapply->setEnabled(false);

    // The row is -1 when no difference is current, which SelectDifference accepts.
    connect(ListBox->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { SelectDifference(current.row()); });
    connect(ButtonApply, &QPushButton::clicked, this, &TAPLCompareWin::ApplyDifference);
    connect(ButtonUnapply, &QPushButton::clicked, this, &TAPLCompareWin::UnapplyDifference);
    connect(VerticalScrollBar, &QScrollBar::valueChanged, this, &TAPLCompareWin::VerticalScrollBarScroll);
    connect(HorizontalScrollBar, &QScrollBar::valueChanged, this, &TAPLCompareWin::HorizontalScrollBarScroll);
    connect(HorizontalSplitter, &QSplitter::splitterMoved, this, [this] { UpdateScrollBars(); });
    // A pane moved by its keys, the mouse or the wheel takes the other
    // along; every repaint of a pane repaints its bands and the gutter.
    for (MRichEdit* pane : {Source, Contents}) {
        connect(pane->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, pane] { PaneScrolled(pane); });
        connect(pane->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, pane] { PaneScrolled(pane); });
        connect(pane, &QPlainTextEdit::updateRequest, this, [this, pane](const QRect&, int) {
            BandOverlay* bands = pane == Source ? sourceBands_ : destinationBands_;
            // No layout sizes an overlay, so its geometry is set to the viewport's at each update.
            bands->setGeometry(pane->viewport()->rect());
            bands->update();
            if (QSplitterHandle* gutter = HorizontalSplitter->handle(1)) gutter->update();
        });
    }
    // The base window's handler is kept and called first by TrackDestinationEdit. The destructor
    // puts it back.
    editorChange_ = Contents->OnChange;
    Contents->OnChange = [this](int start, int removed, int added) { TrackDestinationEdit(start, removed, added); };
    // Copy, Copy as Unicode and Select All act on the pane with the focus.
    disconnect(EditCopyItem, &QAction::triggered, Contents, nullptr);
    disconnect(EditSelectAllItem, &QAction::triggered, Contents, nullptr);
    disconnect(EditCopyUniItem, &QAction::triggered, this, nullptr);
    // The pane is looked up when the command is triggered, not when it is connected, since the
    // focus moves between the panes.
    connect(EditCopyItem, &QAction::triggered, this, [this] { TextControl()->copy(); });
    connect(EditSelectAllItem, &QAction::triggered, this, [this] { TextControl()->selectAll(); });
    connect(EditCopyUniItem, &QAction::triggered, this, [this] {
        // Without a selection the clipboard keeps what it has.
        if (TextControl()->SelLength() != 0) PutUnicodeOnClipboard(TextControl()->GetSelText());
    });
}

// The panes outlive this part of the window while it is destroyed (a focus
// change then repaints them, and may scroll them): their signals and the
// destination's change handler stop reaching it first.
TAPLCompareWin::~TAPLCompareWin() {
    for (MRichEdit* pane : {Source, Contents}) {
        disconnect(pane, nullptr, this, nullptr);
        disconnect(pane->verticalScrollBar(), nullptr, this, nullptr);
        disconnect(pane->horizontalScrollBar(), nullptr, this, nullptr);
    }
    Contents->OnChange = editorChange_;
}

// The focus as the window last had it: a menu or the find dialog takes it
// for a while without changing which pane the command is for.
MRichEdit* TAPLCompareWin::TextControl() const { return focusWidget() == Source ? Source : Contents; }

void TAPLCompareWin::EditMenuClick() {
    TAPLEditWin::EditMenuClick();
    MRichEdit* pane = TextControl();
    EditFindItem->setText(pane == Source ? COMPARE_FIND_CAPTION : COMPARE_FIND_CHANGE_CAPTION);
    if (pane == Contents) return;
    // The base call has set the items for the editable destination. For the read-only source they
    // are all switched off, then those that change no text come back as far as they make sense:
    // copying needs a selection, Find Next needs a search text.
    for (QAction* item : {EditUndoItem, EditCutItem, EditCopyItem, EditPasteItem, EditDeleteItem, EditSelectAllItem,
                          EditIndentItem, EditCopyUniItem, EditPasteUniItem, EditPasteArrayItem, EditFindItem,
                          EditFindNextItem, EditFindSelectionItem, EditReplaceItem})
        item->setEnabled(false);
    bool selection = Source->SelLength() != 0;
    EditCopyItem->setEnabled(selection);
    EditCopyUniItem->setEnabled(selection);
    EditFindSelectionItem->setEnabled(selection);
    EditSelectAllItem->setEnabled(true);
    EditFindItem->setEnabled(true);
    EditFindNextItem->setEnabled(!FindDialog()->EditFind->text().isEmpty());
}

void TAPLCompareWin::FindNext() {
    TAPLEditWin::FindNext();
    AfterFind();
}

void TAPLCompareWin::ReplaceNext() {
    TAPLEditWin::ReplaceNext();
    AfterFind();
}

void TAPLCompareWin::ReplaceAll() {
    TAPLEditWin::ReplaceAll();
    AfterFind();
}

// A find or replace moves the caret in one pane. The other pane is brought to the matching lines,
// with the pane that has the focus leading.
void TAPLCompareWin::AfterFind() {
    if (TextControl() == Source) AlignDestinationToSource();
    else AlignSourceToDestination();
    UpdateScrollBars();
    if (QSplitterHandle* gutter = HorizontalSplitter->handle(1)) gutter->update();
}

// A function or method is coloured as the editors colour it, by its own
// header and labels (the source's names are not asked about).
void TAPLCompareWin::SetSourceText(const QString& name, const QString& text, int kind) {
    LabelSource->setText(name);
    Source->SetRedraw(false);
    Source->setPlainText(WithLineEnds(text));
    if (Prefs.values.syntax_color_on && (kind == EDIT_FUNCTION || kind == EDIT_METHOD)) {
        QStringList lines;
        // Two passes are needed: the colouring of each line uses the header and the labels of the
        // whole text. The formats go into the blocks' layouts, so they change the display and not
        // the text.
        for (QTextBlock block = Source->document()->begin(); block.isValid(); block = block.next())
            lines << block.text();
        HeaderParts header = ParseHeader(lines.value(0));
        QStringList labels = CollectLabels(lines);
        for (QTextBlock block = Source->document()->begin(); block.isValid(); block = block.next())
            block.layout()->setFormats(
                SyntaxFormats(block.text(), nullptr, nullptr, header, labels, kind == EDIT_METHOD));
    }
    Source->SetSel(0, 0);
    Source->SetRedraw(true);
}

void TAPLCompareWin::SetDestinationText(const QString& name, const QString& text, int kind) {
    LabelDestination->setText(name);
    objectKind = kind;
    objectName = name.left(260);
    // The first line end found is the text's own; another kind later is
    // worth a warning, since a save writes the first throughout.
    QString first;
    bool inconsistent = false;
    // Walks from line end to line end and takes CR LF as one. In "a\r\nb\nc" the end at 1 is CR LF
    // and becomes the first, the step past it skips the LF at 2, and the LF at 4 differs, so the
    // warning is due and LineEnd is CR LF.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        QString end = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? QString("\r\n") : QString(text[i]);
        if (first.isEmpty()) first = end;
        else if (end != first) inconsistent = true;
        i += end.size() - 1;
    }
    // A text without a line end has none to keep, so CR is used.
    LineEnd = first.isEmpty() ? QString("\r") : first;
    if (inconsistent) box(this, COMPARE_WARNING_TITLE, COMPARE_LINE_ENDS_WARNING, QMessageBox::Ok);
    Contents->SetRedraw(false);
    Contents->setPlainText(WithLineEnds(text));
    Contents->SetSel(0, 0);
    Contents->SetRedraw(true);
}

int TAPLCompareWin::RunComparison() {
    // The line views point into these two strings, which therefore live until the differences are
    // built.
    std::u16string source = ToU16(Source->GetText()), destination = ToU16(Contents->GetText());
    std::vector<std::u16string_view> s = PaneLines(source), d = PaneLines(destination);
    MaxSourceLineLength = MaxDestinationLineLength = 0;
    for (auto line : s) MaxSourceLineLength = std::max(MaxSourceLineLength, int(line.size()));
    for (auto line : d) MaxDestinationLineLength = std::max(MaxDestinationLineLength, int(line.size()));
    Differences = DifferenceList{};
    // The assignment above replaces the whole list, so the granularity has to be set again.
    Differences.granularity = Granularity;
    try {
        LineMatcher matcher(s, d, CompareOptions{CaseSensitive, IgnoreExtraSpace, Granularity});
        matcher.MatchLines();
        matcher.BuildDifferences(Differences);
    } catch (const std::bad_alloc&) {
        box(this, ERROR_BOX_TITLE, COMPARE_OUT_OF_MEMORY, QMessageBox::Ok);
        return COMPARE_NO_MEMORY;
    }
    for (MRichEdit* pane : {Source, Contents}) {
        pane->SetSel(0, 0);
        pane->verticalScrollBar()->setValue(0);
        pane->horizontalScrollBar()->setValue(0);
    }
    RefreshList();
    // RefreshList keeps the selection's signals quiet. When this call changes the current row,
    // SelectDifference hears of it and scrolls both panes to the first difference.
    if (!Differences.items.empty()) ListBox->setCurrentIndex(DifferenceModel->index(0));
    UpdateButtons();
    UpdateScrollBars();
    InvalidatePanes();
    return COMPARE_DONE;
}

void TAPLCompareWin::ShowResults() {
    QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Nine tenths of the screen's width and eight tenths of its height: 1920 by 1040 gives 1728 by
    // 832.
    resize(screen.width() * 9 / 10, screen.height() * 8 / 10);
    move(screen.center() - rect().center());
    int half = (HorizontalSplitter->width() - COMPARE_GUTTER_WIDTH) / 2;
    HorizontalSplitter->setSizes({half, half});
    // The copy of the destination must exist before ResultsShown lets TrackDestinationEdit work,
    // because each edit is measured against it.
    shadow_ = Contents->GetText();
    ResultsShown = true;
    SetModified(false);
    show();
    // Called again after show, when the panes have their real sizes.
    UpdateScrollBars();
}

// ---- the list and its buttons

void TAPLCompareWin::RefreshList() {
    // Setting the current row would otherwise call SelectDifference, and the panes would jump to
    // the selected difference after each typed character.
    const QSignalBlocker quiet(ListBox->selectionModel());
    DifferenceModel->Refresh();
    ListBox->setCurrentIndex(DifferenceModel->index(Differences.selected));
    // The view learns of a new current row by the signals blocked above, so it is repainted by
    // hand.
    ListBox->viewport()->update();
    LabelDifferenceCount->setText(QString::fromStdString(Differences.CountText()));
}

void TAPLCompareWin::UpdateButtons() {
    int k = Differences.selected;
    bool has = k >= 0 && k < int(Differences.items.size());
    ButtonApply->setEnabled(has && !Differences.items[k].Applied);
    ButtonUnapply->setEnabled(has && Differences.items[k].Applied);
}

void TAPLCompareWin::SelectDifference(int index) {
    Differences.selected = index;
    UpdateButtons();
    // Without a valid row the panes stay where they are and both buttons are disabled.
    if (index >= 0 && index < int(Differences.items.size())) ShowDifference(Differences.items[index]);
}

std::pair<int, int> TAPLCompareWin::LineRange(const MRichEdit* pane, int first, int count) {
    int length = pane->TextLength();
    int start = first < pane->GetLineCount() ? pane->LineToChar(first) : length;
    int size = 0;
    for (int line = first; line < first + count; ++line) size += pane->LineLength(line) + 1;
    return {start, std::min(size, length - start)};
}

void TAPLCompareWin::ReplaceDestination(int start, int length, QString text) {
    // Lines that go in after the last line need its line end first, and
    // the last lines go out with the line end in front of them.
    const int end = Contents->TextLength();
    // With "ab\ncd" as the text, "ef" put in at 5 becomes "\nef"; taking out "cd" at 3 takes 2 to
    // 5 instead and leaves "ab" without an empty line after it.
    if (!text.isEmpty() && start == end && start > 0) text.prepend(u'\n');
    if (text.isEmpty() && start > 0 && length > 0 && start + length == end) {
        --start;
        ++length;
    }
    // The replacement reaches TrackDestinationEdit like a typed edit. The flag stops it there, as
    // the callers correct the counts themselves and hold a reference into the list of differences.
    // The shadow copy, which the tracker would have renewed, is renewed here.
    applying_ = true;
    Contents->SetSel(start, length);
    Contents->ReplaceSel(text);
    applying_ = false;
    shadow_ = Contents->GetText();
}

void TAPLCompareWin::ApplyDifference() {
    int k = Differences.selected;
    if (k < 0 || k >= int(Differences.items.size())) return;
    Difference& d = Differences.items[k];
    auto [start, length] = LineRange(Contents, d.DestinationStart, d.DestinationCount);
    // Taken before the replacement, since unapplying needs these lines back.
    QString replaced = Contents->GetText().mid(start, length);
    auto [from, size] = LineRange(Source, d.SourceStart, d.SourceCount);
    QString text = Source->GetText().mid(from, size);
    ReplaceDestination(start, length, text);
    // The differences are in text order, so those after this one move by the change in line count:
    // 3 source lines over 1 destination line move each later start down by 2.
    const int shift = d.SourceCount - d.DestinationCount;
    d.DestinationCount = d.SourceCount;
    for (int n = k + 1; n < int(Differences.items.size()); ++n) Differences.items[n].DestinationStart += shift;
    d.SavedText = ToU16(replaced);
    d.Applied = true;
    AfterApply();
}

void TAPLCompareWin::UnapplyDifference() {
    int k = Differences.selected;
    if (k < 0 || k >= int(Differences.items.size())) return;
    Difference& d = Differences.items[k];
    auto [start, length] = LineRange(Contents, d.DestinationStart, d.DestinationCount);
    QString saved = QString::fromUtf16(d.SavedText.data(), qsizetype(d.SavedText.size()));
    ReplaceDestination(start, length, saved);
    // The saved text's line count is worked out again from the text. A line end at its end would
    // add an empty last piece, which is taken off: "a\nb\n" gives 3 - 1 = 2 lines and "a\nb" gives
    // 2. An empty text had no lines.
    const int restored = saved.isEmpty() ? 0 : int(SplitLines(d.SavedText).size()) - (IsLineEnd(saved.back()) ? 1 : 0);
    const int shift = restored - d.DestinationCount;
    d.DestinationCount = restored;
    for (int n = k + 1; n < int(Differences.items.size()); ++n) Differences.items[n].DestinationStart += shift;
    d.SavedText.clear();
    d.Applied = false;
    AfterApply();
}

void TAPLCompareWin::AfterApply() {
    RefreshList();
    UpdateButtons();
    // Both panes go back to the first column. The alignment below is anchored on the destination's
    // caret, which the replacement has moved to the changed lines.
    SetHorizontalOffset(Source, 0);
    SetHorizontalOffset(Contents, 0);
    UpdateScrollBars();
    AlignSourceToDestination();
    InvalidatePanes();
}

// ---- edits of the destination

void TAPLCompareWin::TrackDestinationEdit(int start, int removed, int added) {
    if (editorChange_) editorChange_(start, removed, added);
    // Filling the pane before the results are shown is no edit to track, and ApplyDifference and
    // UnapplyDifference do their own counting.
    if (!ResultsShown || applying_) return;
    const QString before = shadow_;
    const QString now = Contents->GetText();
    shadow_ = now;
    auto lineOf = [](const QString& text, int position) {
        return int(std::count_if(text.begin(), text.begin() + std::min<qsizetype>(position, text.size()), IsLineEnd));
    };
    // The positions are cut to the old text's length, because the code below looks at the
    // characters next to them.
    const int changeStart = std::min<int>(start, int(before.size()));
    const int changeEnd = std::min<int>(start + removed, int(before.size()));
    int startLine = lineOf(before, changeStart);
    int endLine = lineOf(before, changeEnd);
    bool atLineStart = changeStart == 0 || IsLineEnd(before[changeStart - 1]);
    bool atLineEnd = changeStart == before.size() || IsLineEnd(before[changeStart]);
    bool endAtLineStart = changeEnd == 0 || IsLineEnd(before[changeEnd - 1]);
    if (endAtLineStart && endLine > startLine) --endLine;
    const int linesBefore = lineOf(before, int(before.size())) + 1;
    int n = lineOf(now, int(now.size())) + 1;
    const bool listed = !Differences.items.empty();
    size_t countBefore = Differences.items.size();
    for (int line = startLine; line < endLine; ++line) {
        Differences.DestinationLineDeleted(startLine);
        ++n;
    }
    if (n > linesBefore) {
        if (changeStart == changeEnd) {
            const int inserted = int(now.size() - before.size());
            QChar first = now[changeStart], last = now[changeStart + inserted - 1];
            if (IsLineEnd(first) && atLineEnd && !atLineStart) {
                ++startLine;
                atLineStart = true;
            }
            if (!(atLineStart && IsLineEnd(last))) {
                Differences.DestinationLineChanged(startLine);
                ++startLine;
            }
        }
        for (int k = 0; k < n - linesBefore; ++k) Differences.DestinationLineInserted(startLine);
    } else if (n < linesBefore) {
        if (changeStart == changeEnd && atLineStart) {
            --startLine;
            int caret = Contents->SelStart();
            if (Contents->LineToChar(startLine) == caret) {
                Differences.DestinationLineDeleted(startLine);
            } else {
                Differences.DestinationLineChanged(startLine);
                Differences.DestinationLineDeleted(startLine + 1);
            }
        } else {
            for (int k = 0; k < linesBefore - n; ++k) Differences.DestinationLineDeleted(startLine);
        }
    } else {
        Differences.DestinationLineChanged(startLine);
    }
    // Measured anew over the whole text, since the edit may have shortened the longest line.
    MaxDestinationLineLength = 0;
    for (int line = 0; line < Contents->GetLineCount(); ++line)
        MaxDestinationLineLength = std::max(MaxDestinationLineLength, Contents->LineLength(line));
    RefreshList();
    UpdateButtons();
    UpdateScrollBars();
    AlignSourceToDestination();
    if (listed || countBefore != Differences.items.size()) InvalidatePanes();
}

// ---- alignment and scrolling

int TAPLCompareWin::LineHeight() const {
    auto lines = Contents->VisibleLines();
    // The distance between two visible lines is the height as really drawn. With fewer than two,
    // the font's line spacing stands in. The result is at least 1, as it is used as a divisor.
    if (lines.size() >= 2) return std::max(1, lines[1].second - lines[0].second);
    return std::max(1, QFontMetrics(Contents->font()).lineSpacing());
}

int TAPLCompareWin::CharWidth() const {
    // The width of "M" stands for a column, which is exact for a font of fixed pitch. It is at
    // least 1 because offsets are divided by it.
    return std::max(1, QFontMetrics(Contents->font()).horizontalAdvance(u'M'));
}

int TAPLCompareWin::HorizontalOffset(MRichEdit* pane) const {
    return std::max(0, pane->horizontalScrollBar()->value() / CharWidth());
}

void TAPLCompareWin::SetHorizontalOffset(MRichEdit* pane, int columns) {
    pane->horizontalScrollBar()->setValue(CharWidth() * columns);
}

void TAPLCompareWin::UpdateScrollBars() {
    // The bars follow the panes here. Their signals are blocked, or setting a range or value would
    // scroll the panes in turn.
    const QSignalBlocker quietV(VerticalScrollBar), quietH(HorizontalScrollBar);
    MRichEdit* lead = Contents->GetLineCount() > Source->GetLineCount() ? Contents : Source;
    int total = lead->GetLineCount(), first = lead->GetFirstVisibleLine();
    int rows = Contents->viewport()->height() / LineHeight();
    // A page is one row less than the window shows, so a row of context stays. With 100 lines and
    // 30 rows the page is 29 and the range runs from 0 to 71. The bar is hidden when the first
    // line is at the top and the text fits in a page.
    int page = rows < 2 ? 1 : rows - 1;
    VerticalScrollBar->setVisible(!(first == 0 && first + page >= total));
    page = std::min(page, total);
    VerticalScrollBar->setRange(0, std::max(0, total - page));
    VerticalScrollBar->setValue(first);
    VerticalScrollBar->setSingleStep(1);
    VerticalScrollBar->setPageStep(page);

    // One bar serves both panes, so it covers the longest line of either text and the width of the
    // narrower pane.
    int longest = std::max(MaxSourceLineLength, MaxDestinationLineLength);
    int offset = HorizontalOffset(Contents);
    int columns = std::min(Source->viewport()->width(), Contents->viewport()->width()) / CharWidth();
    int hpage = columns < 2 ? 1 : columns - 1;
    HorizontalScrollBar->setVisible(!(offset == 0 && offset + hpage >= longest));
    hpage = std::min(hpage, longest);
    HorizontalScrollBar->setRange(0, std::max(0, longest - hpage));
    HorizontalScrollBar->setValue(offset);
    HorizontalScrollBar->setSingleStep(1);
    HorizontalScrollBar->setPageStep(std::max(1, hpage));
}

void TAPLCompareWin::AlignSourceToDestination() {
    if (aligning_) return;
    // Scrolling one pane fires PaneScrolled for it, which would align the first pane back. The
    // flag breaks that circle.
    aligning_ = true;
    int rows = Contents->viewport()->height() / LineHeight();
    int fd = Contents->GetFirstVisibleLine(), fs = Source->GetFirstVisibleLine();
    int anchor = Contents->CharToLineNum(Contents->SelStart()) - fd;
    if (anchor < 0 || anchor >= rows) anchor = ALIGN_FALLBACK_ROW;
    Source->ScrollBy(Differences.DestinationToSourceLine(fd + anchor) - fs - anchor);
    SetHorizontalOffset(Source, HorizontalOffset(Contents));
    aligning_ = false;
}

void TAPLCompareWin::AlignDestinationToSource() {
    if (aligning_) return;
    aligning_ = true;
    int rows = Source->viewport()->height() / LineHeight();
    int fs = Source->GetFirstVisibleLine(), fd = Contents->GetFirstVisibleLine();
    int anchor = Source->CharToLineNum(Source->SelStart()) - fs;
    if (anchor < 0 || anchor > rows) anchor = ALIGN_FALLBACK_ROW;
    Contents->ScrollBy(Differences.SourceToDestinationLine(fs + anchor) - fd - anchor);
    SetHorizontalOffset(Contents, HorizontalOffset(Source));
    aligning_ = false;
}

void TAPLCompareWin::AlignPanes() {
    if (Source->hasFocus()) AlignDestinationToSource();
    else AlignSourceToDestination();
}

void TAPLCompareWin::PaneScrolled(MRichEdit* pane) {
    if (aligning_) return;
    if (pane == Source) AlignDestinationToSource();
    else AlignSourceToDestination();
    UpdateScrollBars();
    if (QSplitterHandle* gutter = HorizontalSplitter->handle(1)) gutter->update();
}

void TAPLCompareWin::ShowDifference(const Difference& d) {
    int tallest = std::max(d.SourceCount, d.DestinationCount);
    // The rows left over are split above and below the taller side. With 600 pixels, rows of 20
    // and 6 lines, 24 rows are free and the margin is 12, so starts 40 and 45 scroll to 28 and 33,
    // both in row 12. A difference taller than the window keeps a margin of 1.
    int free = (Contents->viewport()->height() - LineHeight() * tallest) / LineHeight();
    int margin = std::max(1, free / 2);
    // Each pane is placed by the difference itself. Without the flag the caret's alignment would
    // move them again.
    aligning_ = true;
    Source->verticalScrollBar()->setValue(std::max(0, d.SourceStart - margin));
    Contents->verticalScrollBar()->setValue(std::max(0, d.DestinationStart - margin));
    SetHorizontalOffset(Source, 0);
    SetHorizontalOffset(Contents, 0);
    aligning_ = false;
    UpdateScrollBars();
    InvalidatePanes();
}

void TAPLCompareWin::VerticalScrollBarScroll(int position) {
    MRichEdit* lead = Contents->GetLineCount() >= Source->GetLineCount() ? Contents : Source;
    int rows = Contents->viewport()->height() / LineHeight();
    int first = lead->GetFirstVisibleLine();
    int change = position - first;
    if (change == 0) return;
    // The target stops where the last line reaches the bottom. With 100 lines and 30 rows the bar
    // goes up to 71, but the pane no further than 70.
    int target = std::max(0, std::min(first + change, lead->GetLineCount() - rows));
    aligning_ = true;
    lead->verticalScrollBar()->setValue(target);
    aligning_ = false;
    if (lead == Contents) AlignSourceToDestination();
    else AlignDestinationToSource();
    InvalidatePanes();
}

void TAPLCompareWin::HorizontalScrollBarScroll(int position) {
    // The pane with the longer lines leads, as it can scroll over the bar's whole range; the other
    // follows by alignment.
    MRichEdit* lead = MaxDestinationLineLength < MaxSourceLineLength ? Source : Contents;
    aligning_ = true;
    SetHorizontalOffset(lead, position);
    aligning_ = false;
    if (lead == Contents) AlignSourceToDestination();
    else AlignDestinationToSource();
}

void TAPLCompareWin::InvalidatePanes() {
    for (BandOverlay* bands : {sourceBands_, destinationBands_}) {
        // An overlay's parent is its pane's viewport, so this fits the overlay to the viewport's
        // present size.
        bands->setGeometry(qobject_cast<QWidget*>(bands->parent())->rect());
        bands->update();
    }
    Source->viewport()->update();
    Contents->viewport()->update();
    if (QSplitterHandle* gutter = HorizontalSplitter->handle(1)) gutter->update();
}

void TAPLCompareWin::resizeEvent(QResizeEvent* event) {
    TAPLEditWin::resizeEvent(event);
    UpdateScrollBars();
    InvalidatePanes();
}

// ---- painting

void TAPLCompareWin::PaintDifferenceBands(MRichEdit* pane, QPainter& painter) {
    const bool source = pane == Source;
    const int width = pane->viewport()->width(), height = LineHeight();
    auto lines = pane->VisibleLines();
    if (lines.empty()) return;
    // The row after the last line holds the band of a difference that
    // adds lines after the end.
    lines.emplace_back(lines.back().first + 1, lines.back().second + height);
    // Multiplying keeps black text black while a white background takes on the band's colour, so
    // the text stays readable under the overlay.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    // Lines and differences are both in order, so k only moves forward. A difference that ends
    // above the line is passed, one that starts below waits for a later line, and one that covers
    // the line is kept for the next.
    size_t k = 0;
    const auto& items = Differences.items;
    for (auto [line, y] : lines) {
        for (; k < items.size(); ++k) {
            const Difference& d = items[k];
            int start = source ? d.SourceStart : d.DestinationStart;
            int count = source ? d.SourceCount : d.DestinationCount;
            if (start > line) break;
            // A difference without lines on this side is a thin band at the top of the line before
            // which they are lacking.
            if (start == line && count == 0) {
                bool selected = int(k) == Differences.selected;
                painter.fillRect(0, y, width, EMPTY_BAND_HEIGHT, selected ? SelectedDifferenceColour : DifferenceColour);
                if (selected) {
                    painter.setPen(OUTLINE_COLOUR);
                    painter.drawLine(0, y, width - 1, y);
                    painter.drawLine(0, y + EMPTY_BAND_HEIGHT - 1, width - 1, y + EMPTY_BAND_HEIGHT - 1);
                }
                break;
            }
            if (line < start + count) {
                bool selected = int(k) == Differences.selected;
                painter.fillRect(0, y, width, height, selected ? SelectedDifferenceColour : DifferenceColour);
                if (selected) {
                    painter.setPen(OUTLINE_COLOUR);
                    // The outline closes the band at its first and last line and leaves the lines
                    // between open.
                    if (line == start) painter.drawLine(0, y, width - 1, y);
                    if (line == start + count - 1) painter.drawLine(0, y + height - 1, width - 1, y + height - 1);
                }
                break;
            }
        }
    }
}

void TAPLCompareWin::PaintGutter(QWidget* gutter, QPainter& painter) {
    const int width = gutter->width(), height = gutter->height();
    painter.fillRect(gutter->rect(), gutter->palette().window());
    const int lh = LineHeight();
    const int fs = Source->GetFirstVisibleLine(), fd = Contents->GetFirstVisibleLine();
    // Gives the top of a pane's first visible line in the gutter's coordinates. Both points are
    // mapped to the window first, because the pane is no ancestor of the gutter.
    auto paneTop = [gutter](MRichEdit* pane) {
        auto lines = pane->VisibleLines();
        int y = lines.empty() ? 0 : lines.front().second;
        return pane->viewport()->mapTo(gutter->window(), QPoint(0, y)).y() - gutter->mapTo(gutter->window(), QPoint(0, 0)).y();
    };
    const int ys = paneTop(Source), yd = paneTop(Contents);
    const auto& items = Differences.items;
    size_t k = 0;
    // A difference is passed over only when it lies above the view in both panes; if one end is
    // still in sight, its link has to be drawn.
    while (k < items.size() && fs > items[k].SourceStart + items[k].SourceCount &&
           fd > items[k].DestinationStart + items[k].DestinationCount)
        ++k;
    for (; k < items.size(); ++k) {
        const Difference& d = items[k];
        int ts = (d.SourceStart - fs) * lh + ys;
        int td = (d.DestinationStart - fd) * lh + yd;
        // Later differences start lower still on both sides, so none of them can show.
        if (ts >= height && td >= height) break;
        int se = d.SourceCount ? ts + d.SourceCount * lh : ts + EMPTY_BAND_HEIGHT;
        int de = d.DestinationCount ? td + d.DestinationCount * lh : td + EMPTY_BAND_HEIGHT;
        DrawLink(painter, {0, ts}, {width, td}, {0, se}, {width, de}, int(k) == Differences.selected, height);
    }
    const int top = Contents->viewport()->mapTo(gutter->window(), QPoint(0, 0)).y() -
                    gutter->mapTo(gutter->window(), QPoint(0, 0)).y();
    // Links to lines above the view run up beside the headings. That strip is cleared after they
    // are drawn, and the frame lines go on top.
    painter.fillRect(0, 0, width, std::max(0, top), gutter->palette().window());
    painter.setPen(OUTLINE_COLOUR);
    painter.drawLine(0, top, width - 1, top);
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, 0, height - 1);
    painter.drawLine(width - 1, 0, width - 1, height - 1);
}

void TAPLCompareWin::DrawLink(QPainter& painter, QPoint p0, QPoint p1, QPoint p2, QPoint p3, bool selected,
                              int gutterHeight) {
    // Each edge follows an S-shaped curve: y = start + (i / h)² × half the
    // height difference from both ends, the halves meeting in the middle.
    painter.setPen(selected ? SelectedDifferenceColour : DifferenceColour);
    const int x0 = p0.x(), x1 = p1.x();
    const int h = (x1 - x0) / 2;
    if (h <= 0) return;
    const int hh = h * h;
    // Halves rounding down for negative values too: -3 gives -2, where plain integer division
    // gives -1.
    auto halfDown = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    const int dT = halfDown(LINK_SCALE * (p1.y() - p0.y())), dB = halfDown(LINK_SCALE * (p3.y() - p2.y()));
    int aT = 0, aB = 0;
    // Draws columns from both sides towards the middle. The odd numbers 2i + 1 add up to h squared
    // after h steps, so each half covers half the height difference. For edges at 10 and 50 and h
    // = 10, dT is 20000, the steps add up to 20000, or 20 pixels, and both halves meet at 30.
    for (int i = 0; i <= h; ++i) {
        painter.drawLine(x0 + i, p0.y() + aT / LINK_SCALE, x0 + i, p2.y() + aB / LINK_SCALE);
        painter.drawLine(x1 - i, p1.y() - aT / LINK_SCALE, x1 - i, p3.y() - aB / LINK_SCALE);
        aT += (2 * i + 1) * dT / hh;
        aB += (2 * i + 1) * dB / hh;
    }
    if (!selected) return;
    painter.setPen(OUTLINE_COLOUR);
    // The outline is drawn point by point, with several points to a column so that a steep curve
    // has no gaps. The gutter's height limits their number, and a height of 0 ends here, before
    // the division by steps.
    int steps = std::max({std::abs(p1.y() - p0.y()), std::abs(p3.y() - p2.y()), h});
    steps = std::min(steps, gutterHeight);
    if (steps <= 0) return;
    aT = aB = 0;
    // Each column now gets as many additions as there are steps, so the sums are larger by that
    // factor.
    const int scale = LINK_SCALE * steps;
    for (int t = 0; t <= h * steps; ++t) {
        int x = t / steps;
        painter.drawPoint(x0 + x, p0.y() + aT / scale);
        // One pixel up, so the lower outline lies on the last row of the link, as it does in the
        // panes' bands.
        painter.drawPoint(x0 + x, p2.y() + aB / scale - 1);
        painter.drawPoint(x1 - x, p1.y() - aT / scale);
        painter.drawPoint(x1 - x, p3.y() - aB / scale - 1);
        aT += dT * (2 * x + 1) / hh;
        aB += dB * (2 * x + 1) / hh;
    }
}

// ---- starting

TAPLCompareWin* CreateCompareWindow(APLTask& task) {
    auto* window = new TAPLCompareWin;
    window->shell = task.shell;
    if (task.shell) task.shell->AddWindow(window);
    return window;
}

// Takes the window off its shell and leaves the deletion to the event loop, so it can be called
// from code that is still running for the window. A null window, as a cleared QPointer gives, is
// ignored.
void DestroyCompareWindow(TAPLCompareWin* window) {
    if (!window) return;
    if (window->shell) window->shell->RemoveWindow(window);
    window->SetModified(false);
    window->deleteLater();
}

void CompareWorkspaceItems(TAPLCompareWin* window, APLTask& task, const QString& sourceName,
                           const QString& destinationName, bool textVariables, std::function<void(int)> done) {
    CompareWorkspaceItems(window, task, task, sourceName, destinationName, textVariables, std::move(done));
}

void CompareWorkspaceItems(TAPLCompareWin* window, APLTask& task, APLTask& destinationTask, const QString& sourceName,
                           const QString& destinationName, bool textVariables, std::function<void(int)> done) {
    QPointer<TAPLCompareWin> target(window);
    // The one way out: a code other than COMPARE_DONE releases the window before the caller hears
    // of it, so the caller must not use the window after a failure.
    auto finish = [target, done](int code) {
        if (code != COMPARE_DONE) DestroyCompareWindow(target);
        if (done) done(code);
    };
    // Asked before anything is posted, so a busy task is reported at once instead of the window
    // waiting for its worker.
    if (const QString busy = BusyComparedItem(task, sourceName, destinationTask, destinationName); !busy.isEmpty()) {
        box(window, ERROR_BOX_TITLE, QString(COMPARE_BUSY_FORMAT).arg(busy), QMessageBox::Ok);
        finish(COMPARE_BUSY);
        return;
    }
    APLShell* destinationShell = destinationTask.shell;
    auto loaded = [target, textVariables, finish, destinationShell](const EditorLoad& source,
                                                                     const EditorLoad& destination) {
        // LoadComparePair calls this only while the window lives, so the pointer is valid on
        // entry.
        TAPLCompareWin* window = target;
        const int defaultKind = textVariables ? EDIT_CHARACTERS : EDIT_FUNCTION;
        // Either item must be a function, a text variable or a member.
        auto refused = [&](const EditorLoad& item) {
            const char* format = RefusalOf(item, textVariables);
            if (format) box(window, ERROR_BOX_TITLE, QString(format).arg(item.name), QMessageBox::Ok);
            return format != nullptr;
        };
        if (refused(source)) {
            finish(COMPARE_NO_ITEM);
            return;
        }
        if (source.text.isEmpty()) {
            box(window, ERROR_BOX_TITLE,
                QString(textVariables ? COMPARE_NOT_FOUND_VARIABLE : COMPARE_NOT_FOUND_FUNCTION).arg(source.name),
                QMessageBox::Ok);
            finish(COMPARE_NO_ITEM);
            return;
        }
        // A text variable's first line holds its name; its rows follow.
        QString text = source.text;
        bool rows = source.kind == EDIT_CHARACTERS || source.kind == EDIT_MEMBER_VARIABLE;
        // "NAME\nrow1\nrow2" becomes "row1\nrow2". Without a line feed indexOf gives -1 and the
        // text is kept whole.
        if (rows) text = text.mid(text.indexOf(u'\n') + 1);
        window->SetSourceText(source.name, text, source.kind);
        if (refused(destination)) {
            finish(COMPARE_NO_ITEM);
            return;
        }
        // Different attributes only bring a warning; the texts are compared all the same.
        if (IsMemberKind(source.kind) && IsMemberKind(destination.kind) && source.attributes != destination.attributes)
            box(window, WARNING_BOX_TITLE,
                QString(COMPARE_ATTRIBUTES_DIFFER)
                    .arg(member_attributes_text(source.kind, source.attributes),
                         member_attributes_text(destination.kind, destination.attributes)),
                QMessageBox::Ok);
        window->LabelDestination->setText(destination.name);
        int opened = window->OpenObject(destination, rows ? EDIT_CHARACTERS : defaultKind, destinationShell);
        if (opened != EDIT_OPENED) {
            finish(COMPARE_NO_ITEM);
            return;
        }
        window->setWindowTitle(COMPARE_TITLE);
        // The comparison comes first, so the window appears with its differences listed and edits
        // are tracked against a finished list.
        window->RunComparison();
        window->ShowResults();
        finish(COMPARE_DONE);
    };
    LoadComparePair(task, destinationTask, sourceName, destinationName, window, loaded);
}

}  // namespace kovawin
