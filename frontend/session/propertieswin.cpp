// The properties window.
#include "frontend/session/propertieswin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>

#include <algorithm>

#include "frontend/app/preferences.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/mrichedit.h"

namespace kovawin {

namespace {

// The text's background (0x00BBGGRR), its margin around the text, and the
// room kept to the screen's edge before the window flips.
constexpr int32_t PROPERTIES_BACKGROUND = 14745599;
// Added once to the width and once to the height, not per side.
constexpr int TEXT_MARGIN = 10;
// Width of the strip left uncovered around `Contents`, where the window's own background shows as
// a border.
constexpr int FRAME = 1;
constexpr int EDGE_ROOM = 50;

}  // namespace

TAPLPropertiesWindow::TAPLPropertiesWindow(QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), propertiesOwner(owner) {
    // The window is created with `new` and not kept by its creator, so closing it is what frees
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette frame = palette();
    // The fill is visible only in the `FRAME` strip, which makes it the border line.
    frame.setColor(QPalette::Window, palette().color(QPalette::Shadow));
    setPalette(frame);
    setAutoFillBackground(true);
    Contents = new QPlainTextEdit(this);
    Contents->setReadOnly(true);
    Contents->setLineWrapMode(QPlainTextEdit::NoWrap);
    Contents->setFrameShape(QFrame::NoFrame);
    Contents->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Contents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Contents->setFont(TextWindowFont());
    QPalette base = Contents->palette();
    base.setColor(QPalette::Base, ColourFromPreference(PROPERTIES_BACKGROUND));
    Contents->setPalette(base);
    // Both need the filter: keys go to the text widget, but mouse presses arrive at its viewport.
    Contents->installEventFilter(this);
    Contents->viewport()->installEventFilter(this);
    Contents->move(FRAME, FRAME);
}

// Gives the focus back to the owner, unless the owner was destroyed first and the guarded pointer
// is null.
TAPLPropertiesWindow::~TAPLPropertiesWindow() {
    if (propertiesOwner) propertiesOwner->setFocus();
}

// Inserts through its own cursor at the end of the document. Each line end has to become one text
// block, because `SizeAndPlace` counts blocks as lines.
void TAPLPropertiesWindow::AppendColoured(const QString& text, const QColor& colour) {
    QTextCursor cursor(Contents->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colour);
    QString plain = text;
    cursor.insertText(plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")), format);
}

// The text must be in place before sizing, as the size is measured from it, and the size must be
// known before the window can be placed.
void TAPLPropertiesWindow::ShowProperties(const std::vector<ColouredRun>& runs, QPoint at) {
    Contents->clear();
    for (const ColouredRun& run : runs) AppendColoured(run.text, run.colour);
    SizeAndPlace(at);
    Contents->moveCursor(QTextCursor::Start);
}

// Wrapping is off, so one block is one line. With a widest line of 200, three lines spaced 16 and
// a document margin of 4, `Contents` becomes 218 by 66 and the window 220 by 68. Text without any
// width keeps the present size.
void TAPLPropertiesWindow::SizeAndPlace(QPoint at) {
    QFontMetrics metrics(Contents->font());
    int width = 0, lines = 0;
    for (QTextBlock b = Contents->document()->begin(); b.isValid(); b = b.next(), ++lines)
        width = std::max(width, metrics.horizontalAdvance(b.text()));
    int height = lines * metrics.lineSpacing();
    if (width > 0 && height > 0) {
        int margin = 2 * int(Contents->document()->documentMargin());
        Contents->resize(width + TEXT_MARGIN + margin, height + TEXT_MARGIN + margin);
        resize(Contents->width() + 2 * FRAME, Contents->height() + 2 * FRAME);
    }
    // The point may lie on no screen, in which case the primary one is used.
    QScreen* screen = QApplication::screenAt(at);
    if (!screen) screen = QApplication::primaryScreen();
    QRect area = screen->geometry();
    // Each axis flips on its own. With the right edge at 1919, a point at 1800 and a width of 220,
    // 1800 + 220 + 50 passes the edge, so the window starts at 1580 and ends at the point.
    int left = area.right() > at.x() + this->width() + EDGE_ROOM ? at.x() : at.x() - this->width();
    int top = area.bottom() > at.y() + this->height() + EDGE_ROOM ? at.y() : at.y() - this->height();
    move(left, top);
}

void TAPLPropertiesWindow::keyPressEvent(QKeyEvent*) { close(); }

// Returning true consumes the key or press, so it closes the window without also acting on the
// text.
bool TAPLPropertiesWindow::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return false;
}

void TAPLPropertiesWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event also comes when the window gains activation, hence the test that it is no longer
    // active.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) close();
}

// The answer arrives later on the GUI thread, when the text window may be gone; the guarded
// pointer detects that and nothing is opened.
void ShowPropertiesLater(TAPLShellText& window, const QString& name, uint32_t item, int nameClass, QPoint at) {
    QPointer<TAPLShellText> owner(&window);
    ShellController(window.shell).AskProperties(name, item, nameClass,
                                                [owner, at](const std::vector<ColouredRun>& runs) {
                                                    if (!owner) return;
                                                    auto* properties = new TAPLPropertiesWindow(owner);
                                                    properties->ShowProperties(runs, at);
                                                    properties->show();
                                                    // Puts the focus on the text, whose event filter
                                                    // then sees the first key.
                                                    properties->Contents->setFocus();
                                                });
}

}  // namespace kovawin
