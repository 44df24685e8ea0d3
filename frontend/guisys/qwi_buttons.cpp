// The button classes (see qwi_buttons.h).
#include "frontend/guisys/qwi_buttons.h"

#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/core/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_text_values.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// Button styles.
constexpr int BUTTON_PLAIN = 0;
// Enter on either part of the keyboard presses the button.
constexpr int BUTTON_DEFAULT = 1;
// Esc presses the button. Being default and being cancel exclude each other, as the style is one
// number and not a set of bits.
constexpr int BUTTON_CANCEL = 2;
// Label style bits.
constexpr int LABEL_ALIGNMENT = 3;
// Alignment is a number in the low two bits: 0 is left, 1 centre, 2 right. The value 3 names no
// alignment, and the style setter then keeps the one in force.
constexpr int LABEL_CENTRE = 1;
constexpr int LABEL_RIGHT = 2;
// Ampersands are shown as they stand instead of being taken as accelerator marks.
constexpr int LABEL_NO_ACCELERATOR = 4;
constexpr int LABEL_NO_WRAP = 8;
// The label keeps its size when its text or style changes; without this bit ShowText fits it to
// the text.
constexpr int LABEL_NO_AUTOSIZE = 32;
constexpr int LABEL_TRANSPARENT = 128;
// The highest group number the "group" setter takes. The constructor's own numbering does not
// consult it.
constexpr int RADIO_GROUP_LIMIT = 255;
// Tool-button style: the image's place in the low two bits, then the bits
// of the flat look, of groups whose buttons may all be up, and of the
// transparent background.
constexpr int TOOL_PLACEMENT = 3;
// The placement's remaining values have no names: 0 puts the image above the text and 1 below it,
// as paintEvent works out from which of the two comes first.
constexpr int TOOL_IMAGE_RIGHT = 2;
constexpr int TOOL_IMAGE_LEFT = 3;
constexpr int TOOL_FLAT = 4;
// A click on the button that is down in its group raises it; without this bit that click leaves it
// down.
constexpr int TOOL_ALL_UP = 8;
constexpr int TOOL_TRANSPARENT = 16;
// One picture for each state listed below.
constexpr int TOOL_IMAGE_LIMIT = 4;
// The pictures of a tool button's image, by state.
constexpr int PICTURE_UP = 0;
// These are positions from the left in the image's row of pictures. A state whose picture is
// missing is drawn with the first one.
constexpr int PICTURE_DISABLED = 1;
constexpr int PICTURE_PRESSED = 2;
constexpr int PICTURE_DOWN = 3;
// Room between a tool button's image and its text, and around both.
constexpr int TOOL_SPACING = 4;
// Added on each side, so the size hint grows by twice this in both directions.
constexpr int TOOL_MARGIN = 3;
// The lower bound of the size hint, applied to width and height separately.
const QSize TOOL_SMALLEST(23, 22);
// The header and padding of a character vector's record.
constexpr size_t TEXT_RECORD_ROOM = 24;

// "caption": a text of at most 255 characters.
template <class C>
int set_caption(C& object, int, const uint8_t* value) {
    // Shared by the button classes that limit their caption: each supplies its own SetCaption.
    // When the reading fails its code is returned and the old caption stays.
    QString text;
    if (int rc = BoundedText(value, BUTTON_CAPTION_LIMIT, text)) return rc;
    object.SetCaption(text);
    return OK;
}

// The text shown for a caption whose ampersands mark accelerators: "&&"
// shows one ampersand, a single one none.
QString without_accelerators(const QString& caption) {
    // "&Save && exit" becomes "Save & exit", and "A&B&" becomes "AB".
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Steps over the ampersand so that the character after it is added below without being
        // examined. That is how the second of a pair survives while a single one vanishes.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
        else if (caption[i] == QLatin1Char('&')) continue;
        // Reached for an ordinary character or for the one after an ampersand. An ampersand at the
        // very end has nothing to mark and is dropped by the branch above.
        shown += caption[i];
    }
    return shown;
}

// The text colour of a button's "colour": a default one is the system's
// button text; the background part is not used (the button face is the
// platform's).
template <class C>
int set_button_text_colour(C& object, int, const uint8_t* value) {
    // Three outcomes leave the colour as it was: no value and a foreground not given, both
    // answered with OK, and a value that cannot be read, answered with its error code.
    int32_t first = 0, second = 0;
    if (!value) return OK;
    if (int rc = ParseColourPair(value, first, second)) return rc;
    if (first == COLOUR_NOT_GIVEN) return OK;
    // Keeps the number as given, even when it stands for a default; only the palette gets the
    // resolved colour.
    object.foreColour = first;
    // Works on a copy of the control's palette, so its other colours are kept when the copy is set
    // back.
    QPalette palette = object.control->palette();
    QColor text = first == COLOUR_PARENT || first == COLOUR_DEFAULT
                      ? QApplication::palette().color(QPalette::ButtonText)
                      : ColourOfNumber(first);
    palette.setColor(QPalette::ButtonText, text);
    object.control->setPalette(palette);
    return OK;
}

}  // namespace

// Button.

QwiButton::QwiButton(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_BUTTON;
    // The object's name serves as the first caption, cut to the same limit that the "caption"
    // member enforces.
    auto* button = new QPushButton(UnicodeOfApl(object_name).left(BUTTON_CAPTION_LIMIT), parent_object->control);
    // Otherwise Qt could make a button in a dialog the default one just because it has the focus.
    // Here only the "style" member decides that.
    button->setAutoDefault(false);
    AttachControl(button);
    // The signal comes for the mouse, the keyboard, the shortcuts below and the "click" member
    // alike, so all of them run ControlClick.
    QObject::connect(button, &QPushButton::clicked, [this] { ControlClick(); });
    // Enter and Esc press the form's default and cancel buttons: shortcuts
    // of the button's window, on only while the button has that style.
    auto press = [button] {
        // The shortcut belongs to the whole window, so the button's own state has to be tested:
        // click() would also work on a hidden button.
        if (button->isVisible() && button->isEnabled()) button->click();
    };
    // Qt tells the main Enter key from the one on the keypad, hence two shortcuts that the style
    // setter switches together.
    enter_ = new QShortcut(QKeySequence(Qt::Key_Return), button, press, Qt::WindowShortcut);
    keypadEnter_ = new QShortcut(QKeySequence(Qt::Key_Enter), button, press, Qt::WindowShortcut);
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), button, press, Qt::WindowShortcut);
    // A new button is plain. Enabled shortcuts for the same key compete within a window, so a
    // button without the style must not hold one.
    for (QShortcut* s : {enter_, keypadEnter_, escape_}) s->setEnabled(false);
    button->show();
}

// Read from the widget, which stores the caption with its ampersands.
QString QwiButton::Caption() const { return static_cast<QPushButton*>(control)->text(); }

void QwiButton::SetCaption(const QString& text) { static_cast<QPushButton*>(control)->setText(text); }

const QwiMemberTable& QwiButton::Members() {
    using M = QwiButton;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            // The button's own click: its handlers run as for a click of the user.
            {MEMBER_CLICK, MemberType::Any,
             ActionGetter<M>([](M& o) { static_cast<QPushButton*>(o.control)->click(); })},
            {MEMBER_STYLE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 // The style is not stored as a number but rebuilt from the two flags.
                 return MakeIntegerScalar(area, o.isDefault_  ? BUTTON_DEFAULT
                                                : o.isCancel_ ? BUTTON_CANCEL
                                                              : BUTTON_PLAIN);
             },
             IntegerSetter<M>([](M& o, int32_t code) {
                 // Tested before any change, so a refused style leaves flags and shortcuts in
                 // step.
                 if (code < BUTTON_PLAIN || code > BUTTON_CANCEL) return DOMAIN;
                 // Both flags are derived from the one code, so they cannot both be set, and
                 // setting one style withdraws the other. Style 2 after style 1 turns both Enter
                 // shortcuts off and Esc on.
                 o.isDefault_ = code == BUTTON_DEFAULT;
                 o.isCancel_ = code == BUTTON_CANCEL;
                 // Tells Qt to treat and draw the button as a default one; the key presses
                 // themselves come from the shortcuts.
                 static_cast<QPushButton*>(o.control)->setDefault(o.isDefault_);
                 o.enter_->setEnabled(o.isDefault_);
                 o.keypadEnter_->setEnabled(o.isDefault_);
                 o.escape_->setEnabled(o.isCancel_);
                 return OK;
             })},
            {MEMBER_CAPTION, MemberType::Text, nullptr, &set_caption<M>},
            {MEMBER_COLOUR, MemberType::Integer, nullptr, &set_button_text_colour<M>},
            {MEMBER_FONT},
        });
    return table;
}

// ToolButton.

SpeedButton::SpeedButton(QWidget* parent) : QAbstractButton(parent) {
    // A click leaves the keyboard focus where it was, for instance in the field the user is typing
    // in.
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint the button when the mouse enters or leaves, which the border of a flat
    // button depends on.
    setAttribute(Qt::WA_Hover);
}

QImage SpeedButton::Picture(int index) const {
    // A null image tells the caller that this state has no picture. Callers test for that instead
    // of checking the index first.
    if (glyph.isNull() || index >= imageCount) return QImage();
    // An image 64 wide with 4 pictures gives 16 each, and picture 3 starts at column 48. If the
    // width does not divide evenly, the columns left over at the right are not used. The
    // "imageCount" setter keeps the divisor from 1 to 4.
    int width = glyph.width() / imageCount;
    return glyph.copy(index * width, 0, width, glyph.height());
}

// Uses the same layout rule as paintEvent, plus the margins; a change to one has to be made in the
// other too.
QSize SpeedButton::sizeHint() const {
    QSize picture = Picture(PICTURE_UP).size();
    // Measured with the mnemonic flag that is also used for drawing, so that an accelerator's
    // ampersand takes no room.
    QSize words = text().isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, text());
    int gap = picture.isEmpty() || words.isEmpty() ? 0 : TOOL_SPACING;
    // With a 16 by 16 picture and words of 40 by 15, side by side makes 60 by 16 and one above the
    // other 40 by 35. With the margins that is 66 by 22 and 46 by 41.
    QSize block = placement == TOOL_IMAGE_RIGHT || placement == TOOL_IMAGE_LEFT
                      ? QSize(picture.width() + gap + words.width(), std::max(picture.height(), words.height()))
                      : QSize(std::max(picture.width(), words.width()), picture.height() + gap + words.height());
    return (block + QSize(2 * TOOL_MARGIN, 2 * TOOL_MARGIN)).expandedTo(TOOL_SMALLEST);
}

void SpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // True while the mouse or a key holds the button down. This is separate from `latched`, which
    // lasts between clicks.
    bool pressed = isDown();
    // A transparent button skips the fill, so whatever lies behind it shows through.
    if (!transparent) painter.fillRect(rect(), palette().color(QPalette::Button));
    // A flat button shows its border only under the mouse or when down.
    if (!flat || underMouse() || pressed || latched) {
        QStyleOption option;
        option.initFrom(this);
        // Held and latched look alike in the border; State_On below lets the style tell a latched
        // button apart.
        option.state |= pressed || latched ? QStyle::State_Sunken : QStyle::State_Raised;
        if (latched) option.state |= QStyle::State_On;
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
    }
    QImage picture;
    // The order matters: a disabled button that is latched shows the disabled picture, and a
    // latched one being pressed shows the pressed picture.
    if (!isEnabled()) picture = Picture(PICTURE_DISABLED);
    else if (pressed) picture = Picture(PICTURE_PRESSED);
    else if (latched) picture = Picture(PICTURE_DOWN);
    // Noted before the fallback replaces the picture, because afterwards it can no longer be told
    // whether the state had one of its own.
    bool own_picture = !picture.isNull();
    if (!own_picture) picture = Picture(PICTURE_UP);
    QPixmap pixmap = QPixmap::fromImage(picture);
    // Only a borrowed first picture is greyed by the style. A picture supplied for the disabled
    // state is drawn as it is.
    if (!isEnabled() && !own_picture && !pixmap.isNull()) {
        QStyleOption option;
        option.initFrom(this);
        pixmap = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }
    QString words = text();
    QSize word_size = words.isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, words);
    QSize picture_size = pixmap.isNull() ? QSize() : picture.size();
    // The gap exists only between two things, so an image or a text alone is not pushed off centre
    // by it.
    int gap = word_size.isEmpty() || picture_size.isEmpty() ? 0 : TOOL_SPACING;
    bool beside = placement == TOOL_IMAGE_RIGHT || placement == TOOL_IMAGE_LEFT;
    QSize block = beside ? QSize(picture_size.width() + gap + word_size.width(),
                                 std::max(picture_size.height(), word_size.height()))
                         : QSize(std::max(picture_size.width(), word_size.width()),
                                 picture_size.height() + gap + word_size.height());
    // Centres the block whatever the widget's size: a block of 60 by 16 in a button of 66 by 22
    // starts at 3, 3. If the block is larger, the origin turns negative and both ends are cut.
    QPoint origin((width() - block.width()) / 2, (height() - block.height()) / 2);
    // Moves image and text together by a pixel, so that they seem to sink with the border.
    if (pressed || latched) origin += QPoint(1, 1);
    // The first of the two along the block, then the second after the gap.
    bool picture_first = placement == 0 || placement == TOOL_IMAGE_LEFT;
    QSize first = picture_first ? picture_size : word_size;
    QSize second = picture_first ? word_size : picture_size;
    QRect first_rect, second_rect;
    if (beside) {
        // Across the block each part is centred by itself. With the block at 3, 3, a picture of 16
        // by 16 and words of 40 by 15, the picture starts at 3, 3 and the text at 23, 3.
        first_rect = QRect(origin + QPoint(0, (block.height() - first.height()) / 2), first);
        second_rect = QRect(origin + QPoint(first.width() + gap, (block.height() - second.height()) / 2), second);
    } else {
        first_rect = QRect(origin + QPoint((block.width() - first.width()) / 2, 0), first);
        second_rect = QRect(origin + QPoint((block.width() - second.width()) / 2, first.height() + gap), second);
    }
    // Turns first and second back into picture and text for the drawing.
    QRect picture_rect = picture_first ? first_rect : second_rect;
    QRect text_rect = picture_first ? second_rect : first_rect;
    if (!pixmap.isNull()) painter.drawPixmap(picture_rect.topLeft(), pixmap);
    if (!words.isEmpty()) {
        // The colour set through "colour" is in the palette as ButtonText, so drawing takes it
        // from there.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(text_rect, Qt::AlignCenter | Qt::TextShowMnemonic, words);
    }
}

QwiToolButton::QwiToolButton(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object) {
    // Unlike the other buttons this one does not take its object's name as caption: it starts
    // without text.
    classId = CLASS_TOOL_BUTTON;
    button = new SpeedButton(parent_object->control);
    AttachControl(button);
    // Connected to Clicked and not straight to ControlClick, because the group rule has to be
    // applied before a handler runs.
    QObject::connect(button, &QAbstractButton::clicked, [this] { Clicked(); });
    button->show();
}

QString QwiToolButton::Caption() const { return button->text(); }

void QwiToolButton::SetCaption(const QString& text) {
    button->setText(text);
    button->update();
}

// Raises no click event, so setting "value" from a program is silent; only Clicked reports one.
void QwiToolButton::SetDown(bool down) {
    button->latched = down;
    button->update();
    // A button going up affects no other, and group 0 means no group at all. This return also ends
    // the calls made below for the siblings after one level.
    if (!down || group == 0) return;
    // A group reaches no further than the children of one parent: equal numbers under different
    // parents are independent.
    for (QwiObj* c = parent ? parent->firstChild : nullptr; c; c = c->nextSibling) {
        auto* other = dynamic_cast<QwiToolButton*>(c);
        // With buttons A and B in group 2 and A down, setting B down brings A up here. Other
        // groups and objects of other classes are passed over.
        if (other && other != this && other->group == group && other->button->latched) other->SetDown(false);
    }
}

void QwiToolButton::Clicked() {
    // A button without a group does not latch by clicking and just reports the click.
    if (group != 0) {
        if (!button->latched) SetDown(true);
        else if (allUp) SetDown(false);
    }
    // Comes after the change, so a handler that reads "value" finds the new state. It also runs
    // when the click changed nothing.
    ControlClick();
}

const QwiMemberTable& QwiToolButton::Members() {
    using M = QwiToolButton;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisbase::Members(),
        {
            {MEMBER_VALUE, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.button->latched; }),
             IntegerSetter<M>([](M& o, int32_t down) { o.SetDown(down != 0); })},
            {MEMBER_GROUP, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.group; }),
             [](M& o, int, const uint8_t* value) { return ReadOneInteger(value, o.group); }},
            {MEMBER_STYLE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 // Puts together the number that the setter takes apart, so a style reads back as
                 // its known bits.
                 return MakeIntegerScalar(area, o.button->placement | (o.button->flat ? TOOL_FLAT : 0) |
                                                    (o.allUp ? TOOL_ALL_UP : 0) |
                                                    (o.button->transparent ? TOOL_TRANSPARENT : 0));
             },
             IntegerSetter<M>([](M& o, int32_t code) {
                 // Style 13 is 8 + 4 + 1: image below the text, flat, and all buttons may be up.
                 // Higher bits than the transparent one are ignored without an error.
                 o.button->placement = code & TOOL_PLACEMENT;
                 o.button->flat = code & TOOL_FLAT;
                 o.allUp = code & TOOL_ALL_UP;
                 o.button->transparent = code & TOOL_TRANSPARENT;
                 o.button->update();
             })},
            {MEMBER_IMAGECOUNT, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.button->imageCount; }),
             IntegerSetter<M>([](M& o, int32_t count) {
                 // Refusing zero here is what keeps the division in Picture valid.
                 if (count < 1 || count > TOOL_IMAGE_LIMIT) return DOMAIN;
                 o.button->imageCount = count;
                 o.button->update();
                 return OK;
             })},
            {MEMBER_BITMAP, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 Record record = MatrixOfImage(o.button->glyph);
                 // A record that would exactly fill the area is refused too, so the size asked for
                 // is one more than the record's: a record of 100 bytes asks for 101.
                 if (record.size() >= size) return o.TooLarge(record.size() + 1);
                 return WriteRecord(record, area, size);
             },
             [](M& o, int, const uint8_t* value) {
                 // A new image keeps the number of pictures set before.
                 QImage image;
                 if (!value) return DOMAIN;
                 // Decoded into a local image first, so a value that fails leaves the present
                 // glyph in place.
                 if (int rc = ImageOfMatrix(value, image)) return rc;
                 o.button->glyph = image;
                 o.button->update();
                 return OK;
             }},
            {MEMBER_CAPTION, MemberType::Text, nullptr, &set_caption<M>},
            {MEMBER_COLOUR, MemberType::Integer, nullptr, &set_button_text_colour<M>},
            {MEMBER_FONT},
        });
    return table;
}

// Label.

QwiLabel::QwiLabel(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object), caption_(UnicodeOfApl(object_name)), style_(LABEL_NO_WRAP) {
    classId = CLASS_LABEL;
    auto* label = new QLabel(parent_object->control);
    AttachControl(label);
    // Has to follow AttachControl, because ShowText works on the attached control.
    ShowText();
    label->show();
}

// Answered from the stored text: the widget's own may have lost its ampersands in ShowText.
QString QwiLabel::Caption() const { return caption_; }

void QwiLabel::SetCaption(const QString& text) {
    caption_ = text;
    ShowText();
}

// Applies the caption and the whole style again from the stored fields, so each setter needs only
// to store its value and call this.
void QwiLabel::ShowText() {
    auto* label = static_cast<QLabel*>(control);
    // Stops Qt from guessing at rich text: a caption such as "<b>x</b>" is shown with its tags.
    label->setTextFormat(Qt::PlainText);
    label->setText(style_ & LABEL_NO_ACCELERATOR ? caption_ : without_accelerators(caption_));
    Qt::Alignment horizontal = Qt::AlignLeft;
    if ((style_ & LABEL_ALIGNMENT) == LABEL_CENTRE) horizontal = Qt::AlignHCenter;
    if ((style_ & LABEL_ALIGNMENT) == LABEL_RIGHT) horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(!(style_ & LABEL_NO_WRAP));
    label->setAutoFillBackground(!(style_ & LABEL_TRANSPARENT));
    // Comes last, since the fitting size depends on the text and the wrapping set above.
    if (!(style_ & LABEL_NO_AUTOSIZE)) label->adjustSize();
}

void QwiLabel::ApplyColours(int32_t fore, int32_t back) {
    // A default text is black, a default background the window colour.
    QwiVisbase::ApplyColours(fore == COLOUR_DEFAULT ? 0 : fore, back);
    if (back == COLOUR_DEFAULT) {
        QPalette palette = control->palette();
        // Takes the application's window colour, so the default background does not depend on what
        // the base class made of it.
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        control->setPalette(palette);
    }
    // Set again after the colours, so that the transparent style has the last word over whatever
    // the base class did.
    control->setAutoFillBackground(!(style_ & LABEL_TRANSPARENT));
}

const QwiMemberTable& QwiLabel::Members() {
    using M = QwiLabel;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisbase::Members(),
        {
            {MEMBER_STYLE, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.style_; }),
             IntegerSetter<M>([](M& o, int32_t code) {
                 int alignment = code & LABEL_ALIGNMENT;
                 // Both alignment bits set is no valid choice, so the old one is kept: with style
                 // 1 in force, code 11 (8 + 3) gives 9, still centred and not wrapped.
                 if (alignment == LABEL_ALIGNMENT) alignment = o.style_ & LABEL_ALIGNMENT;
                 // Just the known bits are stored, so reading the style back does not return stray
                 // ones.
                 o.style_ = alignment |
                            (code & (LABEL_NO_ACCELERATOR | LABEL_NO_WRAP | LABEL_NO_AUTOSIZE | LABEL_TRANSPARENT));
                 o.ShowText();
             })},
            // A label's caption has no limit: all of it is read back.
            {MEMBER_CAPTION, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 std::string apl = AplOfUnicode(o.caption_);
                 // A caption of 10 bytes needs an area of 34. The length is counted after
                 // conversion to the APL character set, as that is what gets written.
                 if (apl.size() + TEXT_RECORD_ROOM > size) return o.TooLarge(apl.size() + TEXT_RECORD_ROOM);
                 return MakeCharVector(area, apl.c_str(), size);
             }},
            {MEMBER_FONT},
        });
    return table;
}

// Check.

QwiCheckBox::QwiCheckBox(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_CHECK;
    auto* box = new QCheckBox(UnicodeOfApl(object_name).left(BUTTON_CAPTION_LIMIT), parent_object->control);
    AttachControl(box);
    // Qt's clicked signal is for presses, not for changes from code, so setting "value" runs no
    // click handler.
    QObject::connect(box, &QCheckBox::clicked, [this] { ControlClick(); });
    box->show();
}

QString QwiCheckBox::Caption() const { return static_cast<QCheckBox*>(control)->text(); }

void QwiCheckBox::SetCaption(const QString& text) { static_cast<QCheckBox*>(control)->setText(text); }

const QwiMemberTable& QwiCheckBox::Members() {
    using M = QwiCheckBox;
    // The check mark is kept in the widget alone: "value" reads and sets it there, and no copy
    // needs to be held in step.
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_VALUE, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return static_cast<QCheckBox*>(o.control)->isChecked(); }),
             BooleanSetter<M>([](M& o, bool on) { static_cast<QCheckBox*>(o.control)->setChecked(on); })},
            {MEMBER_CAPTION, MemberType::Text, nullptr, &set_caption<M>},
            {MEMBER_FONT},
        });
    return table;
}

// Radio.

QwiRadioButton::QwiRadioButton(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_RADIO;
    auto* button = new QRadioButton(UnicodeOfApl(object_name).left(BUTTON_CAPTION_LIMIT), parent_object->control);
    // Qt's own rule would make all radio buttons of one parent exclude each other, without regard
    // to the group numbers used here.
    button->setAutoExclusive(false);
    AttachControl(button);
    // The group: the last radio button's among the parent's children (not
    // yet holding this one), one above it when another object follows it.
    int last = -1, g = 0;
    for (QwiObj* c = parent_object->firstChild; c; c = c->nextSibling) {
        if (c == this) break;
        // Both values take the found group, which undoes the step to a new one until some other
        // object follows.
        if (auto* radio = dynamic_cast<QwiRadioButton*>(c)) last = g = radio->group;
        else g = last + 1;
    }
    group = g;
    // A group that differs from the last one seen is new, so its first button starts checked. A
    // button that joins starts unchecked and out of the Tab order, reachable by a click.
    if (g != last) SetChecked(true);
    else button->setFocusPolicy(Qt::ClickFocus);
    // The user's click checks through the group rule; Qt's own toggle is
    // undone first (a checked button stays checked).
    QObject::connect(button, &QRadioButton::clicked, [this, button] {
        // By the time the signal arrives Qt has already toggled the button. Putting back the known
        // state first keeps widget and `checked` equal, and SetChecked then makes the change or,
        // for a button already checked, does nothing.
        button->setChecked(checked);
        SetChecked(true);
    });
    // Set after the first check above, so that creating a button reports no click.
    clickConnected_ = true;
    button->show();
}

void QwiRadioButton::SetChecked(bool on) {
    // Stops repeated events for a button already in that state.
    if (on == checked) return;
    // Recorded before the siblings are visited, so the state is settled by the time any handler
    // runs.
    checked = on;
    auto* button = static_cast<QRadioButton*>(control);
    // Tab stops just at the checked button of a group; the others take the focus by a click.
    button->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
    button->setChecked(on);
    // Switching off ends here: no sibling is checked in its place and no click is reported, so a
    // program can leave a group with none checked.
    if (!on) return;
    for (QwiObj* c = parent ? parent->firstChild : nullptr; c; c = c->nextSibling) {
        auto* other = dynamic_cast<QwiRadioButton*>(c);
        // The siblings are switched off through the same method, which keeps their focus policy
        // right as well, and each such call returns at the line above.
        if (other && other != this && other->group == group) other->SetChecked(false);
    }
    // Runs once the whole group is consistent. Setting "value" to 1 from a program comes this way
    // too and reports a click, unlike a check box.
    if (clickConnected_) ControlClick();
}

QString QwiRadioButton::Caption() const { return static_cast<QRadioButton*>(control)->text(); }

void QwiRadioButton::SetCaption(const QString& text) { static_cast<QRadioButton*>(control)->setText(text); }

const QwiMemberTable& QwiRadioButton::Members() {
    using M = QwiRadioButton;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisctrl::Members(),
        {
            {MEMBER_VALUE, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.checked; }),
             BooleanSetter<M>([](M& o, bool on) { o.SetChecked(on); })},
            {MEMBER_GROUP, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.group; }),
             IntegerSetter<M>([](M& o, int32_t number) {
                 // A number out of range is refused with the old group kept.
                 if (number < 0 || number > RADIO_GROUP_LIMIT) return DOMAIN;
                 // Changes the number only: no button is checked or unchecked until the next
                 // SetChecked in that group.
                 o.group = number;
                 return OK;
             })},
            {MEMBER_CAPTION, MemberType::Text, nullptr, &set_caption<M>},
            {MEMBER_FONT},
        });
    return table;
}
