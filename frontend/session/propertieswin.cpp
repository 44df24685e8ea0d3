// The properties window.
#include "frontend/session/propertieswin.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTime>

#include <algorithm>

#include "common/apl_chars.h"
#include "frontend/app/context_help.h"
#include "frontend/app/gui_thread.h"
#include "frontend/app/preferences.h"
#include "frontend/core/task_remote.h"
#include "frontend/app/unicode_text.h"
#include "frontend/session/aplshell.h"
#include "frontend/session/baseshelltext.h"
#include "frontend/session/mrichedit.h"
#include "frontend/session/syntax_scanner.h"

namespace kovawin {

namespace {

// The text's background (0x00BBGGRR), its margin around the text, and the
// room kept to the screen's edge before the window flips.
constexpr int32_t PROPERTIES_BACKGROUND = 14745599;
constexpr int TEXT_MARGIN = 10;
constexpr int FRAME = 1;
constexpr int EDGE_ROOM = 50;
constexpr int ITEM_FLAG_EXTERNAL = 0x20;
constexpr int ITEM_FLAG_LOCKED_HEADER = 0x80;
constexpr int LOCAL_CLASS_BIT = 0x80;
constexpr int CLASS_MASK = 0x7F;
constexpr char16_t COMMENT = u'⍝';

const QColor NAME_COLOUR = Qt::blue;
const QColor KIND_COLOUR = QColor(128, 0, 0);
const QColor WARNING_COLOUR = Qt::red;
const QColor DETAIL_COLOUR = Qt::black;
const QColor QUIET_COLOUR = Qt::gray;

struct Runs {
    std::vector<ColouredRun> runs;
    void add(const QString& text, const QColor& colour) { runs.push_back({text, colour}); }
};

bool is_local(APLTask& task, uint32_t item) {
    return item != 0 && (task.get_item_class(item) & LOCAL_CLASS_BIT) != 0;
}

QString last_saved(const DefinitionText& text) {
    DefinitionStamp stamp = LookupStamp(text);
    if (stamp.year == 0) return {};
    QLocale locale = QLocale::system();
    QString date = locale.toString(QDate(stamp.year, stamp.month, stamp.day), QLocale::ShortFormat);
    if (date.isEmpty()) return {};
    QString time = locale.toString(QTime(stamp.hour, stamp.minute, stamp.second), QLocale::ShortFormat);
    return QString(LAST_SAVED_TEXT) + date + (time.isEmpty() ? QString() : " " + time);
}

// The definition's first line up to a ";" or "{", and its lines.
QStringList definition_lines(const DefinitionText& text) {
    QString all = UnicodeOfApl(text.text);
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    return all.split(u'\r');
}

QString header_of(const QString& line) {
    qsizetype cut = line.size();
    for (QChar stop : {QChar(u';'), QChar(u'{')}) {
        qsizetype at = line.indexOf(stop);
        if (at >= 0) cut = std::min(cut, at);
    }
    return line.left(std::min<qsizetype>(cut, PROPERTIES_TEXT_LIMIT));
}

void function_details(Runs& out, APLTask& task, const QString& name, uint32_t item, const QString& kind) {
    if (item != 0) {
        int flags = task.get_item_flags(item);
        if (flags & ITEM_FLAG_EXTERNAL) {
            out.add(" External " + kind, KIND_COLOUR);
            std::optional<std::string> text = task.get_item_text(item);
            out.add("\r\n" + UnicodeOfHost(text.value_or("")).left(PROPERTIES_TEXT_LIMIT), DETAIL_COLOUR);
            return;
        }
        if (flags & ITEM_FLAG_LOCKED_HEADER) {
            out.add(" Locked " + kind, KIND_COLOUR);
            return;
        }
    }
    DefinitionText text = task.lookup_name(HostOfUnicode(name).c_str(), false);
    if (text.kind == DEFINITION_KIND_NONE || text.kind == DEFINITION_KIND_VARIABLE || text.text.empty()) {
        out.add("  " + kind, KIND_COLOUR);
        return;
    }
    QStringList lines = definition_lines(text);
    // The header shows the name: the name run goes.
    out.runs.clear();
    out.add(header_of(lines.value(0)), NAME_COLOUR);
    out.add("  " + kind, KIND_COLOUR);
    for (int i = 1; i <= PROPERTIES_COMMENT_LIMIT && i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (!line.startsWith(COMMENT)) break;
        line = line.mid(1);
        if (line.startsWith(u' ')) line = line.mid(1);
        if (!line.isEmpty()) out.add("\r\n" + line, DETAIL_COLOUR);
    }
    QString saved = last_saved(text);
    if (!saved.isEmpty()) out.add(saved, QUIET_COLOUR);
}

void variable_details(Runs& out, APLTask& task, const QString& name) {
    std::optional<ValueDescription> value = task.describe_value(HostOfUnicode(name).c_str(), true);
    if (!value) return;
    out.add(": " + UnicodeOfHost(value->kind), KIND_COLOUR);
    out.add("\r\n", KIND_COLOUR);
    out.add(UnicodeOfHost(value->preview), DETAIL_COLOUR);
    out.add(UnicodeOfHost(value->size), QUIET_COLOUR);
}

void system_name_details(Runs& out, const QString& name) {
    QString description, topic;
    if (!FindHelpTopic(name, &description, &topic)) return;
    out.add("\r\n", KIND_COLOUR);
    out.add(description, DETAIL_COLOUR);
}

// The passes over a class's member table: its own methods, inherited
// methods, its own properties, inherited properties.
struct MemberPass {
    const char* heading;
    bool own;
    bool properties;
};
constexpr MemberPass MEMBER_PASSES[] = {
    {"\r\nPublic Methods:       ", true, false},
    {"\r\nInherited Methods:    ", false, false},
    {"\r\nPublic Properties:    ", true, true},
    {"\r\nInherited Properties: ", false, true},
};
constexpr const char* MEMBER_LINE_CUT = "...";

void class_members(Runs& out, const MemberTable& members, const QString& name) {
    for (const MemberPass& pass : MEMBER_PASSES) {
        QString line;
        bool started = false;
        for (const MemberRow& row : members) {
            if ((row.className == name) != pass.own || (row.kind == MEMBER_KIND_PROPERTY) != pass.properties) continue;
            if (!started) {
                out.add(pass.heading, KIND_COLOUR);
                started = true;
            } else if (line.size() > PROPERTIES_MEMBER_LINE_LIMIT) {
                line += MEMBER_LINE_CUT;
                break;
            } else {
                line += u',';
            }
            line += row.name;
        }
        if (started) out.add(line, DETAIL_COLOUR);
    }
}

void class_details(Runs& out, APLTask& task, const QString& name, uint32_t item, const QString& kind) {
    std::string host = HostOfUnicode(name);
    DefinitionText text = task.lookup_name(host.c_str(), false);
    if (text.kind == DEFINITION_KIND_NONE || text.text.empty()) {
        out.add(" " + kind, KIND_COLOUR);
        return;
    }
    out.runs.clear();
    out.add(header_of(definition_lines(text).value(0)), NAME_COLOUR);
    out.add(" " + kind, KIND_COLOUR);
    if (item == 0) item = task.find_name(host.c_str());
    if (std::optional<ArrayCopy> table = item != 0 ? task.get_value_by_index(item) : std::nullopt)
        class_members(out, MemberTableOfRecord(*table), name);
    QString saved = last_saved(text);
    if (!saved.isEmpty()) out.add(saved, QUIET_COLOUR);
}

}  // namespace

std::vector<ColouredRun> DescribeName(APLTask& task, const QString& name, uint32_t item, int nameClass) {
    Runs out;
    out.add(name, NAME_COLOUR);
    int c = nameClass & CLASS_MASK;
    if (name.contains(u'.')) {
        if (c == 3) {
            out.add(" Property", KIND_COLOUR);
            variable_details(out, task, name);
        } else {
            function_details(out, task, name, 0, "Class member");
        }
        return out.runs;
    }
    switch (c) {
    case 0: function_details(out, task, name, item, "Niladic function"); break;
    case 1: function_details(out, task, name, item, "Monadic function"); break;
    case 2: function_details(out, task, name, item, "Dyadic function"); break;
    case 3:
        out.add(is_local(task, item) ? " Local variable" : " Variable", KIND_COLOUR);
        variable_details(out, task, name);
        break;
    case 4:
        out.add(" Label", KIND_COLOUR);
        variable_details(out, task, name);
        break;
    case 5:
        out.add(" System variable", KIND_COLOUR);
        system_name_details(out, name);
        break;
    case 6:
        out.add(" Niladic System function", KIND_COLOUR);
        system_name_details(out, name);
        break;
    case 7: out.add(" Shared variable", KIND_COLOUR); break;
    case 8: out.add(" Group", KIND_COLOUR); break;
    case 9:
        out.add(" System function", KIND_COLOUR);
        system_name_details(out, name);
        break;
    case 10: out.add(" Derived function", KIND_COLOUR); break;
    case 11:
    case 12: function_details(out, task, name, item, "Monadic operator"); break;
    case 13:
    case 14: function_details(out, task, name, item, "Dyadic operator"); break;
    case 15:
        if (is_local(task, item)) out.add(" Undefined local name", KIND_COLOUR);
        else out.add(" Undefined", WARNING_COLOUR);
        break;
    case 16: class_details(out, task, name, item, "Class definition"); break;
    default: out.add(" Unknown type", WARNING_COLOUR); break;
    }
    return out.runs;
}

QString PlainTextOf(const std::vector<ColouredRun>& runs) {
    QString text;
    for (const ColouredRun& run : runs) text += run.text;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

TAPLPropertiesWindow::TAPLPropertiesWindow(QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), propertiesOwner(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette frame = palette();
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
    Contents->installEventFilter(this);
    Contents->viewport()->installEventFilter(this);
    Contents->move(FRAME, FRAME);
}

TAPLPropertiesWindow::~TAPLPropertiesWindow() {
    if (propertiesOwner) propertiesOwner->setFocus();
}

void TAPLPropertiesWindow::AppendColoured(const QString& text, const QColor& colour) {
    QTextCursor cursor(Contents->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colour);
    QString plain = text;
    cursor.insertText(plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")), format);
}

void TAPLPropertiesWindow::ShowProperties(const std::vector<ColouredRun>& runs, QPoint at) {
    Contents->clear();
    for (const ColouredRun& run : runs) AppendColoured(run.text, run.colour);
    SizeAndPlace(at);
    Contents->moveCursor(QTextCursor::Start);
}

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
    QScreen* screen = QApplication::screenAt(at);
    if (!screen) screen = QApplication::primaryScreen();
    QRect area = screen->geometry();
    int left = area.right() > at.x() + this->width() + EDGE_ROOM ? at.x() : at.x() - this->width();
    int top = area.bottom() > at.y() + this->height() + EDGE_ROOM ? at.y() : at.y() - this->height();
    move(left, top);
}

void TAPLPropertiesWindow::keyPressEvent(QKeyEvent*) { close(); }

bool TAPLPropertiesWindow::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return false;
}

void TAPLPropertiesWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) close();
}

void ShowPropertiesLater(TAPLShellText& window, const QString& name, uint32_t item, int nameClass, QPoint at) {
    APLTask* task = window.shell ? window.shell->task : nullptr;
    if (!task || name.isEmpty()) return;
    QPointer<TAPLShellText> owner(&window);
    task->PostErrand([task, owner, name, item, nameClass, at] {
        std::vector<ColouredRun> runs = DescribeName(*task, name, item, nameClass);
        PostToGuiThread([owner, runs, at] {
            if (!owner) return;
            auto* properties = new TAPLPropertiesWindow(owner);
            properties->ShowProperties(runs, at);
            properties->show();
            properties->Contents->setFocus();
        });
    });
}

}  // namespace kovawin
