// The Delete dialog (see deletedlg.h).
#include "frontend/tools/deletedlg.h"

#include <QLabel>
#include <QPushButton>

namespace kovawin {

TAPLDeleteDialog::TAPLDeleteDialog(QWidget* owner) : TAPLInsertDialog(owner) {
    setWindowTitle(DELETE_CAPTION);
    setObjectName("APLDeleteDialog");
    StaticText1->setText(DELETE_CAPTION);
    // Deletion runs from the current cell on, so there is no place to choose: the label and OKBtn
    // are hidden and ButtonAfter is relabelled.
    StaticTextWhere->hide();
    OKBtn->hide();
    ButtonAfter->setText("&Delete");
}

}  // namespace kovawin
