// TOKBottomDlg: a dialog with OK and Cancel at the bottom and a frame above
// them, the frame of every dialog of the front end.  A derived dialog lays
// its controls out in `ContentFrame`; the dialog is sized by its layout, so
// it fits its texts at any font size and scale factor.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QFrame;
class QPushButton;

namespace kovawin {

class TOKBottomDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOKBottomDlg(QWidget* owner = nullptr);

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QFrame* ContentFrame;
    QDialogButtonBox* Buttons;

protected:
    // Without a visible owner to centre on, the dialog is centred in the
    // screen's work area.
    void showEvent(QShowEvent* event) override;
};

}  // namespace kovawin
