// TAPLDeleteDialog: how many rows or columns the array editor deletes
// from the current cell on; the Insert dialog with one "&Delete" button.
#pragma once

#include "frontend/tools/insertdlg.h"

namespace kovawin {

inline constexpr const char* DELETE_CAPTION = "Delete";

class TAPLDeleteDialog : public TAPLInsertDialog {
    Q_OBJECT
public:
    explicit TAPLDeleteDialog(QWidget* owner);
};

}  // namespace kovawin
