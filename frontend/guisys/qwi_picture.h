// The "Picture" class (18): one graphic (a bitmap, a JPEG image, an icon
// or an enhanced metafile) in a scrolling frame, shown centred at its
// natural size, stretched to the image widget's size, or stretched to fill
// the frame.  An Image object made as the picture's child renders into it;
// APL code draws on the frame through the picture's drawing list, painted
// over the graphic.
//
// A metafile is kept as the bytes it was given and painted by the
// metafile player (graphics/emf_player.h).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <string>

#include "frontend/guisys/qwi_dialogs.h"
#include "frontend/guisys/qwi_viewport.h"
#include "frontend/guisys/qwi_visbase.h"

class QScrollArea;
class QwiImage;

namespace kovawin {
class DrawWidget;
}

inline constexpr int CLASS_PICTURE = 18;

class QwiPicture;

// The image widget inside the frame: paints the graphic by the placement.
class PictureImage : public QWidget {
public:
    PictureImage(QwiPicture* owner, QWidget* parent);
    // The graphic's natural size; empty when there is none.
    QSize GraphicSize() const;

    QImage bitmap;        // a bitmap, JPEG image or icon
    QByteArray metafile;  // an enhanced metafile's bytes
    bool centred = true;
    bool stretched = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QwiPicture* owner_;
};

class QwiPicture : public QwiVisbase {
public:
    QwiPicture(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    ~QwiPicture() override;
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void Destroy() override;
    kovawin::QwiDraw* DrawList() override;
    kovawin::DrawWidget* DrawSurface() const override { return overlay_; }
    QWidget* FontWidget() const override { return nullptr; }

    // Renders the linked Image object when it has changed since the last
    // rendering (always when `force`); nothing while updates are off
    // unless forced.
    void RenderImageSource(bool force);
    // Called by the linked Image object when its image changed.
    void ImageSourceChanged();
    // Before a paint of the image widget.
    void BeforePaint();

    PictureImage* image = nullptr;
    bool updatesOff = false;
    QwiImage* imageSource = nullptr;
    // The file the graphic came from, as the interpreter's characters;
    // empty when the graphic came from values.
    std::string fileName;

private:
    QScrollArea* Frame() const;
    int LoadFile(const uint8_t* value);
    int LoadPath(const QString& path);
    int SetStyle(const uint8_t* value);
    int SetImageSize(const uint8_t* value);
    int SetMetafile(const uint8_t* value);
    int MetafileValue(uint8_t* area, uint32_t size);
    int BitmapValue(uint8_t* area, uint32_t size);
    // The image widget takes the graphic's size (unless it fills the frame)
    // and repaints.
    void GraphicChanged();

    OpenedDialog fileDialog_;
    void FitOverlay();

    int placement_ = 0;
    bool scrolls_ = false;
    bool verticalBar_ = false;
    bool horizontalBar_ = false;
    kovawin::DrawWidget* overlay_ = nullptr;
    ViewportMouse* viewportMouse_ = nullptr;
};
