// The "Picture" class (see qwi_picture.h).
#include "frontend/guisys/qwi_picture.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <cstring>

#include "frontend/app/file_services.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/graphics/draw_widget.h"
#include "frontend/graphics/emf_player.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_internet.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;

using namespace kovawin::gui_ids;

// Placements, and the scroll-bar flags added to them.
constexpr int PLACE_CENTRED = 0;
constexpr int PLACE_STRETCHED = 4;
constexpr int PLACE_FILLS_FRAME = 8;
// The placement is the low four bits of "style" and the bar flags lie above them: 20 is 4 + 16,
// stretched with a vertical bar.
constexpr int PLACEMENT_BITS = 0xF;
constexpr int VERTICAL_BAR = 16;
constexpr int HORIZONTAL_BAR = 64;

// A file name is at most 259 characters.
constexpr uint32_t FILE_NAME_LIMIT = 259;
constexpr const char* OPEN_FILTER = "Image files (*.bmp *.jpeg *.jpg *.ico);;All files (*)";
constexpr const char* METAFILE_SUFFIX = "emf";

// Cuts towards zero, so 10.9 gives 10 and -0.5 gives 0.
int truncated(double v) { return int(std::trunc(v)); }

// A character scalar or vector.
bool rank_is_text(const uint8_t* value) {
    // Copied out byte by byte, since the record's bytes need not be aligned for a 32-bit read.
    uint32_t type_word = 0;
    std::memcpy(&type_word, value + 8, sizeof type_word);
    // The low byte of the word is the element type and the high half is four times the rank, so a
    // scalar has 0, a vector 4 and a matrix 8; the last is refused here.
    return (type_word & 0xFF) == (CHAR_VECTOR_WORD & 0xFF) && (type_word >> 16) <= 4;
}

}  // namespace

// The image widget.

PictureImage::PictureImage(QwiPicture* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    // Mouse events pass through to the viewport beneath, where the watcher made in the picture's
    // constructor picks them up.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize PictureImage::GraphicSize() const {
    // A metafile takes precedence over a bitmap here and in paintEvent, so code that stores a new
    // bitmap must also clear the metafile, or the old graphic would go on showing.
    if (!metafile.isEmpty()) return EmfNaturalSize(metafile);
    return bitmap.size();
}

void PictureImage::paintEvent(QPaintEvent*) {
    // Must come before the size is read: it may render the linked Image object and so replace the
    // graphic. It also raises onPaint, which therefore happens even when there is nothing to
    // paint.
    owner_->BeforePaint();
    QSize natural = GraphicSize();
    if (natural.isEmpty()) return;
    // Stretched, the graphic takes the whole widget. Otherwise it keeps its natural size: 100 by
    // 50 pixels centred in a widget of 200 by 150 starts at 50, 50.
    QRect target = stretched ? rect() : QRect(QPoint(0, 0), natural);
    if (!stretched && centred) target.moveCenter(rect().center());
    QPainter painter(this);
    if (!metafile.isEmpty()) PlayEmf(painter, metafile, target);
    else painter.drawImage(target, bitmap);
}

// The picture.

QwiPicture::QwiPicture(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiVisbase(owner, object_name, parent_object) {
    classId = CLASS_PICTURE;
    auto* frame = new QScrollArea(parent_object->control);
    frame->setFrameShape(QFrame::NoFrame);
    // The image widget keeps a size of its own, which may be larger than the frame; SetStyle turns
    // this on for the placement that fills the frame.
    frame->setWidgetResizable(false);
    frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image = new PictureImage(this, nullptr);
    image->resize(frame->viewport()->size());
    // The scroll area takes ownership of the image widget, which is why the widget was made
    // without a parent.
    frame->setWidget(image);
    AttachControl(frame);
    // The viewport's watcher brings its mouse events and its resizing.
    viewportMouse_ = new ViewportMouse(this, frame->viewport());
    frame->show();
}

QwiPicture::~QwiPicture() = default;

void QwiPicture::Destroy() {
    // The watcher goes before the base lets go of the control; the null pointer makes WidgetEvent
    // pass over it should an event still arrive.
    if (viewportMouse_) {
        viewportMouse_->Release();
        delete viewportMouse_;
        viewportMouse_ = nullptr;
    }
    // The link runs both ways: the Image object has to drop its pointer too, or it would call
    // ImageSourceChanged on a picture that has gone.
    if (imageSource) imageSource->ForgetPicture();
    imageSource = nullptr;
    QwiVisbase::Destroy();
}

// The cast holds because the constructor attaches a QScrollArea as the control.
QScrollArea* QwiPicture::Frame() const { return static_cast<QScrollArea*>(control); }

// The drawing list lies over the frame's client area, above the graphic;
// it is made on the first drawing.
QwiDraw* QwiPicture::DrawList() {
    if (!overlay_) {
        overlay_ = DrawWidget::Overlay(Frame()->viewport());
        // The overlay is made late, so it has to be given the setting the picture already holds.
        overlay_->SetAutoDraw(autoDraw);
    }
    return &overlay_->List();
}

void QwiPicture::FitOverlay() {
    if (overlay_) overlay_->setGeometry(Frame()->viewport()->rect());
}

bool QwiPicture::WidgetEvent(QObject* watched, QEvent* event) {
    // The mouse watcher is asked first, and an event it takes goes no further. What is left of the
    // viewport's events stops below without reaching the base; a resize refits the overlay on the
    // way.
    if (viewportMouse_ && viewportMouse_->Forward(*this, watched, event)) return true;
    if (watched == Frame()->viewport()) {
        if (event->type() == QEvent::Resize) FitOverlay();
        return false;
    }
    // onPaint is raised by the image widget's paint (ImageSourceChanged
    // and BeforePaint), not by the frame's.
    if (watched == control && event->type() == QEvent::Paint) return false;
    return QwiVisbase::WidgetEvent(watched, event);
}

void QwiPicture::BeforePaint() {
    // Rendering is held back while updates are off, but the event below is raised regardless.
    if (!updatesOff) RenderImageSource(false);
    FireEvent(EVENT_PAINT);
}

void QwiPicture::ImageSourceChanged() {
    // Only asks for a repaint; the rendering happens in BeforePaint, so several changes before the
    // next paint cost one rendering. While updates are off nothing is asked for, and the source's
    // changed flag keeps the change until they are turned on again.
    if (!updatesOff && image) image->update();
}

void QwiPicture::RenderImageSource(bool force) {
    if (!imageSource) return;
    // Whether updates are off is not tested here but by the callers; `force` only overrides the
    // test of the changed flag.
    if (!force && !imageSource->changed) return;
    // Cleared before the graphic is replaced: GraphicChanged asks for another repaint, and with
    // the flag still set each paint would render and ask again. If the copy fails, the old graphic
    // stays and the flag is not set back.
    imageSource->changed = false;
    QImage copy;
    if (!imageSource->CopyToBitmap(copy)) return;
    image->metafile.clear();
    image->bitmap = copy;
    GraphicChanged();
}

void QwiPicture::GraphicChanged() {
    // When the picture fills the frame, the scroll area sets the widget's size. With no graphic
    // the widget keeps the size it had, and is repainted all the same.
    if (placement_ != PLACE_FILLS_FRAME) {
        QSize natural = image->GraphicSize();
        if (!natural.isEmpty()) image->resize(natural);
    }
    image->update();
}

int QwiPicture::MetafileValue(uint8_t* area, uint32_t size) {
    Record record = IntegerVectorOfBytes(image->metafile);
    // The size needed is handed to TooLarge and nothing is written to the area here.
    if (record.size() > size) return TooLarge(record.size());
    return WriteRecord(record, area, size);
}

// A graphic that is not a bitmap is first drawn on a 24-bit bitmap of its
// size.
int QwiPicture::BitmapValue(uint8_t* area, uint32_t size) {
    QImage picture;
    if (!image->metafile.isEmpty()) {
        QSize natural = image->GraphicSize();
        picture = QImage(natural, QImage::Format_RGB888);
        // QImage is null both when memory runs out and when the size is empty; only the first is
        // an error.
        if (picture.isNull() && !natural.isEmpty()) return NO_MEMORY;
        // A new QImage has undefined pixels, and the metafile need not cover them all.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        PlayEmf(painter, image->metafile, QRect(QPoint(0, 0), natural));
    } else {
        picture = image->bitmap;
    }
    Record record = MatrixOfImage(picture);
    if (record.size() > size) return TooLarge(record.size());
    return WriteRecord(record, area, size);
}

// Every set of the picture's own members needs a value.
const QwiMemberTable& QwiPicture::Members() {
    using M = QwiPicture;
    // Serves both size members: the graphic's natural size, or the size of the widget that shows
    // it. Height comes first, in scale units: 300 wide and 200 high with both factors 2 reads as
    // 100 150.
    constexpr auto graphic_size = [](M& o, int member, uint8_t* area, uint32_t size) {
        double fx = 1, fy = 1;
        o.GetScaleFactors(fx, fy, false);
        QSize s = member == MEMBER_BITMAPSIZE ? o.image->GraphicSize() : o.image->size();
        // A size with either side missing is answered as 0 0, not as the one side that is left.
        if (s.isEmpty() && member == MEMBER_BITMAPSIZE) s = QSize(0, 0);
        return WriteRecord(FloatVectorRecord({s.height() / fy, s.width() / fx}), area, size);
    };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiVisbase::Members(),
        {
            {MEMBER_FILE, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return MakeCharVector(area, o.fileName.c_str(), size); },
             [](M& o, int, const uint8_t* value) {
                 if (!value || !rank_is_text(value)) return DOMAIN;
                 return o.LoadFile(value);
             }},
            {MEMBER_PICTURE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) { return o.MetafileValue(area, size); },
             [](M& o, int, const uint8_t* value) { return value ? o.SetMetafile(value) : DOMAIN; }},
            {MEMBER_BITMAP, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t size) { return o.BitmapValue(area, size); },
             [](M& o, int, const uint8_t* value) {
                 if (!value) return DOMAIN;
                 // Text given to the bitmap member is a file name, handled as by the file member;
                 // other values are read as a matrix of pixels.
                 if (rank_is_text(value)) return o.LoadFile(value);
                 o.fileName.clear();
                 QImage picture;
                 if (int rc = ImageOfMatrix(value, picture)) return rc;
                 o.image->metafile.clear();
                 o.image->bitmap = picture;
                 o.GraphicChanged();
                 return OK;
             }},
            {MEMBER_BITMAPSIZE, MemberType::Number, graphic_size},
            {MEMBER_IMAGESIZE, MemberType::Number, graphic_size,
             [](M& o, int, const uint8_t* value) { return value ? o.SetImageSize(value) : DOMAIN; }},
            {MEMBER_STYLE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 int style = o.placement_;
                 // Adds up what SetStyle took apart: stretched with both bars is 4 + 16 + 64 = 84.
                 if (o.scrolls_)
                     style += (o.verticalBar_ ? VERTICAL_BAR : 0) + (o.horizontalBar_ ? HORIZONTAL_BAR : 0);
                 return MakeIntegerScalar(area, style);
             },
             [](M& o, int, const uint8_t* value) { return value ? o.SetStyle(value) : DOMAIN; }},
            BorderMember<M, QFrame::Box>([](M& o) { return o.Frame(); }),
            // Answered, though not listed.
            {.id = MEMBER_UPDATE,
             .type = MemberType::Boolean,
             .get = BooleanGetter<M>([](M& o) { return !o.updatesOff; }),
             .set =
                 BooleanSetter<M>([](M& o, bool on) {
                     o.updatesOff = !on;
                     // Catches up with a change of the Image object that came while updates were
                     // off; without one it does nothing.
                     if (!o.updatesOff) o.RenderImageSource(false);
                 }),
             .show = MemberShow::Hidden},
            {MEMBER_REFRESH, MemberType::Any,
             ActionGetter<M>([](M& o) { o.RenderImageSource(true); })},
            {MEMBER_DRAW},
            // A picture has no caption of its own; the base still answers it.
            {.id = MEMBER_CAPTION, .show = MemberShow::Hidden},
        },
        {EVENT_PAINT});
    return table;
}

// A failed or cancelled load leaves the graphic and its file name as they
// were, so that "file" always names what is shown.  An empty name asks for
// one in the open-file dialog, which the worker waits for (only a set of
// the member alone may show it; see QwiSystem::dialogSetAllowed).
int QwiPicture::LoadFile(const uint8_t* value) {
    // One more than the limit, for the closing zero.
    char name[FILE_NAME_LIMIT + 1];
    if (int rc = ArrayToRawString(value, name, FILE_NAME_LIMIT)) return rc;
    // Tested before the dialog is considered, so a refused request shows none.
    if (!ServesFileMember()) return NO_MEMORY;
    QString path = UnicodeOfApl(name);
    if (!path.isEmpty()) return LoadPath(path);
    QwiSystem* system = System();
    if (!system->dialogSetAllowed) return DIALOG_NOT_ALLOWED;
    // Without a parent: the waiting worker deletes it, even after the
    // picture has gone.
    auto* dialog = new QFileDialog(nullptr, QString(), QString(), QString::fromLatin1(OPEN_FILTER));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The function below runs when the dialog is answered, and its result becomes the result of
    // the set. Cancelling is no error: it answers OK and changes nothing.
    return fileDialog_.Show(system, dialog, [this](QDialog& finished, int result) {
        if (result != QDialog::Accepted) return OK;
        QStringList files = static_cast<QFileDialog&>(finished).selectedFiles();
        if (files.isEmpty() || files.first().isEmpty()) return OK;
        // A chosen name is held to the same limit as one given as a value.
        if (uint32_t(files.first().size()) > FILE_NAME_LIMIT) return LENGTH;
        return LoadPath(files.first());
    });
}

int QwiPicture::LoadPath(const QString& path) {
    QFile file(path);
    if (!OpenFileToRead(file)) return DOMAIN;
    // The suffix alone decides which way the file is read, in either case of letters; the bytes
    // are then checked, so another kind of file named .emf is refused.
    if (QFileInfo(path).suffix().compare(QLatin1String(METAFILE_SUFFIX), Qt::CaseInsensitive) == 0) {
        QByteArray bytes = file.readAll();
        if (!IsEmf(bytes)) return DOMAIN;
        image->bitmap = QImage();
        image->metafile = bytes;
    } else {
        QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
        // Decoded into a local image first, so a file that cannot be read leaves the shown graphic
        // alone.
        QImage picture = reader.read();
        if (picture.isNull()) return DOMAIN;
        image->metafile.clear();
        image->bitmap = picture;
    }
    // Set only once the graphic has been replaced, so a failed load keeps the old name.
    fileName = AplOfUnicode(path);
    GraphicChanged();
    return OK;
}

// Bytes that are not an enhanced metafile are refused as DOMAIN.
int QwiPicture::SetMetafile(const uint8_t* value) {
    QByteArray bytes = BytesOfIntegerVector(value);
    if (bytes.isEmpty()) return DOMAIN;
    fileName.clear();
    if (!IsEmf(bytes)) return DOMAIN;
    image->bitmap = QImage();
    image->metafile = bytes;
    GraphicChanged();
    return OK;
}

int QwiPicture::SetImageSize(const uint8_t* value) {
    // The frame decides the size in this placement, so the value is accepted without being read.
    if (placement_ == PLACE_FILLS_FRAME) return OK;
    double numbers[2] = {};
    uint32_t count = 0;
    if (int rc = GetArrayFloats(value, numbers, 2, &count)) return rc;
    if (count != 2) return LENGTH;
    double fx = 1, fy = 1;
    GetScaleFactors(fx, fy, false);
    // The value has the height first and resize takes the width first: 100 200 with factors of 1
    // makes the widget 200 wide and 100 high. Negative sizes become 0.
    image->resize(std::max(0, truncated(numbers[1] * fx)), std::max(0, truncated(numbers[0] * fy)));
    return OK;
}

int QwiPicture::SetStyle(const uint8_t* value) {
    int32_t style = 0;
    if (ReadOneInteger(value, style)) return DOMAIN;
    int placement = style & PLACEMENT_BITS;
    // Checked before anything is stored, so a refused style leaves the old one whole.
    if (placement != PLACE_CENTRED && placement != PLACE_STRETCHED && placement != PLACE_FILLS_FRAME) return DOMAIN;
    placement_ = placement;
    QScrollArea* frame = Frame();
    // Drops the bar flags, as a graphic that fills the frame has nothing to scroll: 8 + 16 is kept
    // as 8.
    if (placement == PLACE_FILLS_FRAME) style = placement;
    image->centred = placement == PLACE_CENTRED;
    image->stretched = placement != PLACE_CENTRED;
    frame->setWidgetResizable(placement == PLACE_FILLS_FRAME);
    // Bits other than the placement and the two bar flags are ignored, and do not come back when
    // the style is read.
    scrolls_ = (style & (VERTICAL_BAR | HORIZONTAL_BAR)) != 0;
    verticalBar_ = scrolls_ && (style & VERTICAL_BAR);
    horizontalBar_ = scrolls_ && (style & HORIZONTAL_BAR);
    // A requested bar appears only when the image widget is larger than the viewport in that
    // direction.
    frame->setVerticalScrollBarPolicy(verticalBar_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    frame->setHorizontalScrollBarPolicy(horizontalBar_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    image->update();
    return OK;
}
