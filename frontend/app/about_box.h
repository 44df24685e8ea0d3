// TAboutBox: the about box of the text windows' Help menu.  A click
// anywhere on it, except on the notices, closes it.
#pragma once

#include <QDialog>

class QLabel;

namespace kovawin {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);

    QLabel* Label1;
    QLabel* LabelVersion;
    QLabel* Image1;
    QLabel* ProgramIcon;
    QLabel* Label2;
    QLabel* Label3;

    // "Version a.b.c / 7. 0 " from the product and front-end versions.
    static QString VersionText();

public slots:
    void FormClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace kovawin
