// TOKBottomDlg: a dialog with OK and Cancel at the bottom and a frame above
// them, the frame of every dialog of the front end.
#pragma once

#include <QDialog>

class QFrame;
class QPushButton;

namespace kovawin {

class TOKBottomDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOKBottomDlg(QWidget* owner = nullptr);

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QFrame* Bevel1;
};

}  // namespace kovawin
