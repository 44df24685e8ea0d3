// The button classes (see qwi_buttons.h).
#include "frontend/guisys/qwi_buttons.h"

#include <QPushButton>

#include "frontend/app/array_values.h"
#include "frontend/app/unicode_text.h"

using namespace kovawin;

namespace {

constexpr int MEMBER_CLICK = 267;

}  // namespace

QwiButton::QwiButton(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisctrl(owner, object_name, parent_object) {
    classId = CLASS_BUTTON;
    auto* button = new QPushButton(UnicodeOfApl(object_name), parent_object->control);
    AttachControl(button);
    QObject::connect(button, &QPushButton::clicked, [this] { ControlClick(); });
    button->show();
}

QString QwiButton::Caption() const { return static_cast<QPushButton*>(control)->text(); }

void QwiButton::SetCaption(const QString& text) { static_cast<QPushButton*>(control)->setText(text); }

int QwiButton::GetProperty(int member, uint8_t* area, uint32_t size) {
    // The button's own click: its handlers run as for a click of the user.
    if (member == MEMBER_CLICK) {
        static_cast<QPushButton*>(control)->click();
        return MakeEmptyMatrix(area);
    }
    return QwiVisctrl::GetProperty(member, area, size);
}
