// TAPLInsertDialog: how many rows or columns the array editor inserts,
// before or after the current cell.
#pragma once

#include "frontend/app/apl_std_dialog.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace kovawin {

inline constexpr const char* INSERT_CAPTION = "Insert";
inline constexpr int INSERT_COUNT_LIMIT = 9999;
// The dialog's result for "Insert &After" (and the delete dialog's
// "&Delete"); "Insert &Before" ends it Accepted.
inline constexpr int INSERT_AFTER_RESULT = 6;

class TAPLInsertDialog : public TAPLStdDialog {
    Q_OBJECT
public:
    explicit TAPLInsertDialog(QWidget* owner);

    int Count() const;
    bool Columns() const;

    QLabel* StaticText1;
    QSpinBox* SpinEditCount;
    QGroupBox* RadioGroup1;
    QRadioButton* RadioButtonRow;
    QRadioButton* RadioButtonCol;
    QLabel* StaticTextWhere;
    QPushButton* ButtonAfter;

public slots:
    void RadioButtonRowClick();
    void SpinEditCountChange();
};

}  // namespace kovawin
