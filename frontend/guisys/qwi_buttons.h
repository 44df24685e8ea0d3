// The button classes: "Button" (class 3), a push button whose click fires
// "onClick".
#pragma once

#include "frontend/guisys/qwi_visbase.h"

class QwiButton : public QwiVisctrl {
public:
    QwiButton(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    int GetProperty(int member, uint8_t* area, uint32_t size) override;
    QString Caption() const override;
    void SetCaption(const QString& text) override;
};
