// TAboutBox: the about box of the text windows' Help menu: the logo and
// the program's title, the version, a line about the program and the
// notices of the libraries used, laid out over the box's dark blue, with an
// OK button.  OK, Enter, Escape or a click anywhere on it except on the
// notices closes it.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace kovawin {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);

    QLabel* LogoImage;
    QLabel* TitleLabel;
    QLabel* LabelVersion;
    QLabel* DescriptionLabel;
    QLabel* NoticesLabel;
    QDialogButtonBox* Buttons;
    QPushButton* OKBtn;

    // "Version a.b.c / 7. 0 " from the product and front-end versions.
    static QString VersionText();

public slots:
    void FormClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kovawin
