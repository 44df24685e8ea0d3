// The button classes (see qwi_buttons.h).
#include "frontend/guisys/qwi_buttons.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include <cstring>
#include <vector>

#include "frontend/app/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_values.h"

using namespace kovawin;

namespace {

constexpr int OK = 0;
constexpr int DOMAIN = 12;

constexpr int MEMBER_VALUE = 2;
constexpr int MEMBER_CAPTION = 8;
constexpr int MEMBER_STYLE = 13;
constexpr int MEMBER_COLOUR = 14;
constexpr int MEMBER_GROUP = 25;
constexpr int MEMBER_CLICK = 267;

// Button styles.
constexpr int BUTTON_PLAIN = 0;
constexpr int BUTTON_DEFAULT = 1;
constexpr int BUTTON_CANCEL = 2;
// Label style bits.
constexpr int LABEL_ALIGNMENT = 3;
constexpr int LABEL_CENTRE = 1;
constexpr int LABEL_RIGHT = 2;
constexpr int LABEL_NO_ACCELERATOR = 4;
constexpr int LABEL_NO_WRAP = 8;
constexpr int LABEL_NO_AUTOSIZE = 32;
constexpr int LABEL_TRANSPARENT = 128;
constexpr int RADIO_GROUP_LIMIT = 255;
// The header and padding of a character vector's record.
constexpr size_t TEXT_RECORD_ROOM = 24;

QColor colour_of(int32_t number) { return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF); }

// A caption of at most 255 characters.
int caption_value(const uint8_t* value, QString& text) { return BoundedText(value, BUTTON_CAPTION_LIMIT, text); }

// The text shown for a caption whose ampersands mark accelerators: "&&"
// shows one ampersand, a single one none.
QString without_accelerators(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
        else if (caption[i] == QLatin1Char('&')) continue;
        shown += caption[i];
    }
    return shown;
}

}  // namespace

int BoundedText(const uint8_t* value, uint32_t limit, QString& text) {
    if (!value) return DOMAIN;
    std::vector<char> buffer(size_t(limit) + 1);
    if (int rc = ArrayToRawString(value, buffer.data(), limit)) return rc;
    text = UnicodeOfApl(buffer.data());
    return OK;
}

// Button.

QwiButton::QwiButton(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_BUTTON;
    auto* button = new QPushButton(UnicodeOfApl(object_name).left(BUTTON_CAPTION_LIMIT), parent_object->control);
    button->setAutoDefault(false);
    AttachControl(button);
    QObject::connect(button, &QPushButton::clicked, [this] { ControlClick(); });
    // Enter and Esc press the form's default and cancel buttons: shortcuts
    // of the button's window, on only while the button has that style.
    auto press = [button] {
        if (button->isVisible() && button->isEnabled()) button->click();
    };
    enter_ = new QShortcut(QKeySequence(Qt::Key_Return), button, press, Qt::WindowShortcut);
    keypadEnter_ = new QShortcut(QKeySequence(Qt::Key_Enter), button, press, Qt::WindowShortcut);
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), button, press, Qt::WindowShortcut);
    for (QShortcut* s : {enter_, keypadEnter_, escape_}) s->setEnabled(false);
    button->show();
}

QString QwiButton::Caption() const { return static_cast<QPushButton*>(control)->text(); }

void QwiButton::SetCaption(const QString& text) { static_cast<QPushButton*>(control)->setText(text); }

int QwiButton::GetProperty(int member, uint8_t* area, uint32_t size) {
    switch (member) {
        // The button's own click: its handlers run as for a click of the user.
        case MEMBER_CLICK: static_cast<QPushButton*>(control)->click(); return MakeEmptyMatrix(area);
        case MEMBER_STYLE:
            return MakeIntegerScalar(area, isDefault_ ? BUTTON_DEFAULT : isCancel_ ? BUTTON_CANCEL : BUTTON_PLAIN);
        default: return QwiVisctrl::GetProperty(member, area, size);
    }
}

int QwiButton::SetProperty(int member, const uint8_t* value) {
    switch (member) {
        case MEMBER_CAPTION: {
            QString text;
            if (int rc = caption_value(value, text)) return rc;
            SetCaption(text);
            return OK;
        }
        case MEMBER_STYLE: {
            int32_t code = 0;
            if (int rc = GetArraySingleInteger(value, &code)) return rc;
            if (code < BUTTON_PLAIN || code > BUTTON_CANCEL) return DOMAIN;
            isDefault_ = code == BUTTON_DEFAULT;
            isCancel_ = code == BUTTON_CANCEL;
            static_cast<QPushButton*>(control)->setDefault(isDefault_);
            enter_->setEnabled(isDefault_);
            keypadEnter_->setEnabled(isDefault_);
            escape_->setEnabled(isCancel_);
            return OK;
        }
        case MEMBER_COLOUR: {
            // Only the text colour: the button face is the platform's.
            int32_t first = 0, second = 0;
            if (!value) return OK;
            if (int rc = ParseColourPair(value, first, second)) return rc;
            if (first == COLOUR_NOT_GIVEN) return OK;
            foreColour = first;
            QPalette palette = control->palette();
            QColor text = first == COLOUR_PARENT || first == COLOUR_DEFAULT
                              ? QApplication::palette().color(QPalette::ButtonText)
                              : colour_of(first);
            palette.setColor(QPalette::ButtonText, text);
            control->setPalette(palette);
            return OK;
        }
        default: return QwiVisctrl::SetProperty(member, value);
    }
}

// Label.

QwiLabel::QwiLabel(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object), caption_(UnicodeOfApl(object_name)), style_(LABEL_NO_WRAP) {
    classId = CLASS_LABEL;
    auto* label = new QLabel(parent_object->control);
    AttachControl(label);
    ShowText();
    label->show();
}

QString QwiLabel::Caption() const { return caption_; }

void QwiLabel::SetCaption(const QString& text) {
    caption_ = text;
    ShowText();
}

void QwiLabel::ShowText() {
    auto* label = static_cast<QLabel*>(control);
    label->setTextFormat(Qt::PlainText);
    label->setText(style_ & LABEL_NO_ACCELERATOR ? caption_ : without_accelerators(caption_));
    Qt::Alignment horizontal = Qt::AlignLeft;
    if ((style_ & LABEL_ALIGNMENT) == LABEL_CENTRE) horizontal = Qt::AlignHCenter;
    if ((style_ & LABEL_ALIGNMENT) == LABEL_RIGHT) horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(!(style_ & LABEL_NO_WRAP));
    label->setAutoFillBackground(!(style_ & LABEL_TRANSPARENT));
    if (!(style_ & LABEL_NO_AUTOSIZE)) label->adjustSize();
}

void QwiLabel::ApplyColours(int32_t fore, int32_t back) {
    // A default text is black, a default background the window colour.
    QwiVisbase::ApplyColours(fore == COLOUR_DEFAULT ? 0 : fore, back);
    if (back == COLOUR_DEFAULT) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        control->setPalette(palette);
    }
    control->setAutoFillBackground(!(style_ & LABEL_TRANSPARENT));
}

int QwiLabel::GetProperty(int member, uint8_t* area, uint32_t size) {
    switch (member) {
        case MEMBER_STYLE: return MakeIntegerScalar(area, style_);
        case MEMBER_CAPTION: {
            // A label's caption has no limit: all of it is read back.
            std::string apl = AplOfUnicode(caption_);
            if (apl.size() + TEXT_RECORD_ROOM > size) return TooLarge(apl.size() + TEXT_RECORD_ROOM);
            return MakeCharVector(area, apl.c_str(), size);
        }
        default: return QwiVisbase::GetProperty(member, area, size);
    }
}

int QwiLabel::SetProperty(int member, const uint8_t* value) {
    switch (member) {
        case MEMBER_STYLE: {
            int32_t code = 0;
            if (int rc = GetArraySingleInteger(value, &code)) return rc;
            int alignment = code & LABEL_ALIGNMENT;
            if (alignment == LABEL_ALIGNMENT) alignment = style_ & LABEL_ALIGNMENT;
            style_ = alignment |
                     (code & (LABEL_NO_ACCELERATOR | LABEL_NO_WRAP | LABEL_NO_AUTOSIZE | LABEL_TRANSPARENT));
            ShowText();
            return OK;
        }
        default: return QwiVisbase::SetProperty(member, value);
    }
}

// Check.

QwiCheckBox::QwiCheckBox(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_CHECK;
    auto* box = new QCheckBox(UnicodeOfApl(object_name).left(BUTTON_CAPTION_LIMIT), parent_object->control);
    AttachControl(box);
    QObject::connect(box, &QCheckBox::clicked, [this] { ControlClick(); });
    box->show();
}

QString QwiCheckBox::Caption() const { return static_cast<QCheckBox*>(control)->text(); }

void QwiCheckBox::SetCaption(const QString& text) { static_cast<QCheckBox*>(control)->setText(text); }

int QwiCheckBox::GetProperty(int member, uint8_t* area, uint32_t size) {
    if (member == MEMBER_VALUE) return MakeBooleanScalar(area, static_cast<QCheckBox*>(control)->isChecked());
    return QwiVisctrl::GetProperty(member, area, size);
}

int QwiCheckBox::SetProperty(int member, const uint8_t* value) {
    switch (member) {
        case MEMBER_VALUE: {
            int32_t on = 0;
            if (int rc = GetArrayBoolean(value, &on)) return rc;
            static_cast<QCheckBox*>(control)->setChecked(on != 0);
            return OK;
        }
        case MEMBER_CAPTION: {
            QString text;
            if (int rc = caption_value(value, text)) return rc;
            SetCaption(text);
            return OK;
        }
        default: return QwiVisctrl::SetProperty(member, value);
    }
}

// Radio.

QwiRadioButton::QwiRadioButton(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_RADIO;
    auto* button = new QRadioButton(UnicodeOfApl(object_name).left(BUTTON_CAPTION_LIMIT), parent_object->control);
    button->setAutoExclusive(false);
    AttachControl(button);
    // The group: the last radio button's among the parent's children (not
    // yet holding this one), one above it when another object follows it.
    int last = -1, g = 0;
    for (QwiObj* c = parent_object->firstChild; c; c = c->nextSibling) {
        if (c == this) break;
        if (auto* radio = dynamic_cast<QwiRadioButton*>(c)) last = g = radio->group;
        else g = last + 1;
    }
    group = g;
    if (g != last) SetChecked(true);
    else button->setFocusPolicy(Qt::ClickFocus);
    // The user's click checks through the group rule; Qt's own toggle is
    // undone first (a checked button stays checked).
    QObject::connect(button, &QRadioButton::clicked, [this, button] {
        button->setChecked(checked);
        SetChecked(true);
    });
    clickConnected_ = true;
    button->show();
}

void QwiRadioButton::SetChecked(bool on) {
    if (on == checked) return;
    checked = on;
    auto* button = static_cast<QRadioButton*>(control);
    button->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
    button->setChecked(on);
    if (!on) return;
    for (QwiObj* c = parent ? parent->firstChild : nullptr; c; c = c->nextSibling) {
        auto* other = dynamic_cast<QwiRadioButton*>(c);
        if (other && other != this && other->group == group) other->SetChecked(false);
    }
    if (clickConnected_) ControlClick();
}

QString QwiRadioButton::Caption() const { return static_cast<QRadioButton*>(control)->text(); }

void QwiRadioButton::SetCaption(const QString& text) { static_cast<QRadioButton*>(control)->setText(text); }

int QwiRadioButton::GetProperty(int member, uint8_t* area, uint32_t size) {
    switch (member) {
        case MEMBER_VALUE: return MakeBooleanScalar(area, checked);
        case MEMBER_GROUP: return MakeIntegerScalar(area, group);
        default: return QwiVisctrl::GetProperty(member, area, size);
    }
}

int QwiRadioButton::SetProperty(int member, const uint8_t* value) {
    switch (member) {
        case MEMBER_VALUE: {
            int32_t on = 0;
            if (int rc = GetArrayBoolean(value, &on)) return rc;
            SetChecked(on != 0);
            return OK;
        }
        case MEMBER_GROUP: {
            int32_t number = 0;
            if (int rc = GetArraySingleInteger(value, &number)) return rc;
            if (number < 0 || number > RADIO_GROUP_LIMIT) return DOMAIN;
            group = number;
            return OK;
        }
        case MEMBER_CAPTION: {
            QString text;
            if (int rc = caption_value(value, text)) return rc;
            SetCaption(text);
            return OK;
        }
        default: return QwiVisctrl::SetProperty(member, value);
    }
}
