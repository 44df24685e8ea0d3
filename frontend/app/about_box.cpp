// The about box: the pictures are drawn here, the texts come from one place.
#include "frontend/app/about_box.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "common/product_version.h"
#include "frontend/app/app_texts.h"
#include "frontend/app/file_services.h"

namespace kovawin {

namespace {

const QColor FORM_COLOUR(0, 0, 64);  // the form's dark blue
const QColor TEXT_COLOUR(Qt::yellow);
constexpr const char* TEXT_FAMILY = "DejaVu Sans";

QPixmap about_picture(QSize size) {
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(20, 40, 120));
    gradient.setColorAt(1, FORM_COLOUR);
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

QPixmap logo_picture(QSize size) {
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(230, 190, 40));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(picture.rect().adjusted(1, 1, -1, -1), 8, 8);
    painter.setPen(FORM_COLOUR);
    QFont font("DejaVu Sans", 20, QFont::Bold);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::fromUtf8("K⍳"));
    return picture;
}

QLabel* text_label(QWidget* parent, const QString& text, int pixels, bool bold, QPoint at) {
    auto* label = new QLabel(text, parent);
    QFont font(TEXT_FAMILY);
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, TEXT_COLOUR);
    label->setPalette(palette);
    label->move(at);
    label->adjustSize();
    return label;
}

}  // namespace

QString TAboutBox::VersionText() {
    const ProgramVersion& version = GetProgramVersion();
    char text[100];
    std::snprintf(text, sizeof text, ABOUT_VERSION_FORMAT, version.words[0], version.words[1], version.words[2],
                  FRONT_END_VERSION / 100, FRONT_END_VERSION % 100, "");
    return QString::fromLatin1(text);
}

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setWindowTitle(ABOUT_CAPTION);
    setFixedSize(292, 255);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, FORM_COLOUR);
    setPalette(palette);
    setAutoFillBackground(true);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setGeometry(10, 9, 281, 153);
    ProgramIcon->setPixmap(about_picture(ProgramIcon->size()));
    Image1 = new QLabel(this);
    Image1->setGeometry(14, 5, 75, 45);
    Image1->setPixmap(logo_picture(Image1->size()));
    Label2 = text_label(this, APPLICATION_TITLE, 15, true, {128, 16});
    LabelVersion = text_label(this, VersionText(), 11, false, {74, 152});
    Label1 = text_label(this, ABOUT_LINE, 11, false, {74, 168});
    Label3 = text_label(this, ABOUT_NOTICES, 9, false, {25, 196});
    Label3->setWordWrap(true);
    Label3->setGeometry(25, 196, 255, 52);
    Label3->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TAboutBox::FormClick() { close(); }

void TAboutBox::mousePressEvent(QMouseEvent* event) {
    if (!Label3->geometry().contains(event->position().toPoint())) FormClick();
}

}  // namespace kovawin
