// "Imagelist" (class 23): small images of one size, read from .bmp, .ico
// and .cur files or made from APL matrices, that other objects show.  The
// objects that show a list's images are its users; a list that is
// destroyed first tells each of them to let go.
#pragma once

#include <QPixmap>
#include <QSize>

#include <array>
#include <vector>

#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi.h"

inline constexpr int CLASS_IMAGELIST = 23;

class QwiImageList : public QwiObj {
public:
    QwiImageList(kovawin::APLTask* task, const std::string& name, QwiObj* parent);
    static const kovawin::QwiMemberTable& Members();
    const kovawin::QwiMemberTable& ClassMembers() const override { return Members(); }
    void Destroy() override;

    void AddUser(QwiObj* user);
    void RemoveUser(QwiObj* user);

    std::vector<QPixmap> images;
    QSize imageSize{16, 16};
    int growBy = 4;
    bool masked = true;
    int32_t maskColour = 12632256;
    kovawin::Record imageNames;
    std::array<int32_t, 4> overlays{-1, -1, -1, -1};
    // Newest first; an object that uses the list twice is in it twice.
    std::vector<QwiObj*> users;

private:
    // Adds the images of one item (a file name, a matrix, or a pair of an
    // image and its mask) to `into`, at `size`.
    int AddItem(const uint8_t* item, QSize size, std::vector<QPixmap>& into) const;
    int AddItems(const uint8_t* value, QSize size, std::vector<QPixmap>& into) const;
    void Rebuild();
};

// Finds the image list that `name` gives for `user` (a name beginning with
// "." is relative to the user): 0, 88 no object, 12 not an image list.
int FindImageList(QwiObj* user, const std::string& name, QwiImageList*& list);
