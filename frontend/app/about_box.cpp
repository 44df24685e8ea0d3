// The about box: the pictures are drawn here, the texts come from one place.
#include "frontend/app/about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "common/product_version.h"
#include "frontend/app/app_texts.h"
#include "frontend/app/file_services.h"

namespace kovawin {

namespace {

const QColor FORM_COLOUR(0, 0, 64);  // the form's dark blue
const QColor GRADIENT_TOP(20, 40, 120);
const QColor LOGO_COLOUR(230, 190, 40);
const QColor TEXT_COLOUR(Qt::yellow);
// Sizes of the texts relative to the dialog font.
constexpr double TITLE_SCALE = 1.6, NOTICES_SCALE = 0.85;
// The logo is this many title lines high.
constexpr double LOGO_LINES = 1.8;

// All proportions follow from the height: 36 gives a width of 60, a corner radius of 6 and
// 16-pixel letters. At a pixel ratio of 2 the pixmap holds 120 by 72 device pixels, yet the
// drawing still uses 60 by 36 units.
QPixmap logo_picture(int height, qreal pixel_ratio) {
    QSize size(height * 5 / 3, height);
    QPixmap picture(size * pixel_ratio);
    picture.setDevicePixelRatio(pixel_ratio);
    // A new pixmap has undefined content; the transparent fill also lets the box's gradient show
    // around the rounded corners.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(LOGO_COLOUR);
    painter.setPen(Qt::NoPen);
    QRect area(QPoint(0, 0), size);
    painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), height / 6.0, height / 6.0);
    // The pen was switched off for the plate's outline and has to come back, or the letters would
    // not be drawn.
    painter.setPen(FORM_COLOUR);
    QFont font("DejaVu Sans");
    font.setPixelSize(height * 4 / 9);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(area, Qt::AlignCenter, QString::fromUtf8("K⍳"));
    return picture;
}

QLabel* text_label(QWidget* parent, const QString& text, double scale, bool bold) {
    auto* label = new QLabel(text, parent);
    QFont font = parent->font();
    // Qt reports a point size of -1 for a font set in pixels, so such a font is scaled by its
    // pixel size instead. A 10-point font at 1.6 becomes 16 points.
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * scale);
    else font.setPixelSize(int(font.pixelSize() * scale));
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, TEXT_COLOUR);
    label->setPalette(palette);
    return label;
}

}  // namespace

QString TAboutBox::VersionText() {
    const ProgramVersion& version = GetProgramVersion();
    char text[100];
    // The front-end version is one number with the minor part in its last two digits: 712 would
    // give 7 and 12. Text beyond the buffer is cut off, not written past it.
    std::snprintf(text, sizeof text, ABOUT_VERSION_FORMAT, version.words[0], version.words[1], version.words[2],
                  FRONT_END_VERSION / 100, FRONT_END_VERSION % 100, "");
    return QString::fromLatin1(text);
}

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setWindowTitle(ABOUT_CAPTION);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, FORM_COLOUR);
    setPalette(palette);

    TitleLabel = text_label(this, APPLICATION_TITLE, TITLE_SCALE, true);
    LogoImage = new QLabel(this);
    // The title label must exist first, because its font sets the logo's size: a line height of 20
    // gives a logo 36 high.
    LogoImage->setPixmap(
        logo_picture(int(TitleLabel->fontMetrics().height() * LOGO_LINES), devicePixelRatioF()));
    LabelVersion = text_label(this, VersionText(), 1, false);
    DescriptionLabel = text_label(this, ABOUT_LINE, 1, false);
    NoticesLabel = text_label(this, ABOUT_NOTICES, NOTICES_SCALE, false);
    NoticesLabel->setWordWrap(true);
    NoticesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    OKBtn = Buttons->button(QDialogButtonBox::Ok);
    OKBtn->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // The logo beside the title; the version and the line under the title;
    // the notices across the box, as wide as the rest.
    auto* layout = new QGridLayout(this);
    layout->addWidget(LogoImage, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(TitleLabel, 0, 1, Qt::AlignBottom);
    layout->addWidget(LabelVersion, 1, 1, Qt::AlignTop);
    layout->addWidget(DescriptionLabel, 2, 1);
    layout->addItem(new QSpacerItem(0, fontMetrics().height(), QSizePolicy::Minimum, QSizePolicy::Fixed), 3, 0);
    layout->addWidget(NoticesLabel, 4, 0, 1, 2);
    layout->addWidget(Buttons, 5, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    // The box always takes the size its contents ask for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::FormClick() { close(); }

void TAboutBox::mousePressEvent(QMouseEvent* event) {
    // Presses on the plain labels are passed up to the dialog by Qt, so they close it as well. The
    // notices are excluded so that their text can be selected; both the position and the label's
    // geometry are in the dialog's coordinates.
    if (!NoticesLabel->geometry().contains(event->position().toPoint())) FormClick();
}

// The background: the dark blue of the form, lighter towards the top left.
void TAboutBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The gradient runs corner to corner of the current size, so it is built anew at each paint.
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, GRADIENT_TOP);
    gradient.setColorAt(1, FORM_COLOUR);
    painter.fillRect(rect(), gradient);
}

}  // namespace kovawin
