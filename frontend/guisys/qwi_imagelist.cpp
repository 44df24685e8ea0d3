// The image list (see qwi_imagelist.h).
#include "frontend/guisys/qwi_imagelist.h"

#include <QBitmap>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "common/message_format.h"
#include "frontend/app/file_services.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"

using namespace kovawin;

namespace {

using namespace kovawin::result_codes;
constexpr int FILE_FAILURE = 68;

using namespace kovawin::gui_ids;

constexpr uint32_t FILE_NAME_LIMIT = 260;
constexpr uint32_t NESTED_SCALAR_WORD = 0x0F;
constexpr uint32_t INT_MATRIX_TYPE = RECORD_INT;
constexpr uint32_t BOOL_TYPE = RECORD_BOOL;
constexpr int32_t COLOUR_PART_LIMIT = 255;
constexpr char COLOUR_WORD[] = "color";
constexpr char COLOUR_WORD_BRITISH[] = "colour";
// A fresh list's image size.
const QSize DEFAULT_IMAGE_SIZE(16, 16);

uint32_t word_at(const uint8_t* r, uint32_t at) {
    uint32_t w = 0;
    std::memcpy(&w, r + at, sizeof w);
    return w;
}

// A nested scalar is opened to its item.
const uint8_t* open_scalar(const uint8_t* value) {
    if (word_at(value, 8) == NESTED_SCALAR_WORD) return value + word_at(value, 12);
    return value;
}

bool is_text(const uint8_t* v) { return (word_at(v, 8) & 0xFF) == 11 && (word_at(v, 8) >> 16) <= 4; }

bool is_matrix(const uint8_t* v) {
    uint32_t w = word_at(v, 8);
    return (w >> 16) == 8 && ((w & 0xFF) == INT_MATRIX_TYPE || (w & 0xFF) == BOOL_TYPE);
}

// A colour item: "color" or "colour", then one colour number or red green
// blue.
int colour_item(const uint8_t* v, QColor& colour) {
    if (word_at(v, 8) != NESTED_VECTOR_WORD) return DOMAIN;
    std::vector<const uint8_t*> items = ItemsOf(v);
    if (items.size() != 2 && items.size() != 4) return DOMAIN;
    char word[8] = {};
    if (ArrayToAnsiString(items[0], word, sizeof word - 1) != OK) return DOMAIN;
    if (std::strcmp(word, COLOUR_WORD) != 0 && std::strcmp(word, COLOUR_WORD_BRITISH) != 0) return DOMAIN;
    int32_t parts[3] = {};
    uint32_t count = 0;
    if (items.size() == 2) {
        // The colour as one item: a colour number, or red green blue.
        if (GetArrayIntegers(items[1], parts, 3, &count) != OK || (count != 1 && count != 3)) return DOMAIN;
    } else {
        for (size_t i = 1; i < items.size(); ++i)
            if (GetArraySingleInteger(items[i], &parts[i - 1]) != OK) return DOMAIN;
        count = 3;
    }
    if (count == 1) {
        colour = ColourOfNumber(parts[0]);
        return OK;
    }
    for (int32_t p : parts)
        if (p < 0 || p > COLOUR_PART_LIMIT) return DOMAIN;
    colour = QColor(parts[0], parts[1], parts[2]);
    return OK;
}

// A picture file of one of the three kinds; 24 another kind, 68 unread.
int read_file(const uint8_t* v, QImage& image, bool& icon) {
    char name[FILE_NAME_LIMIT + 1];
    if (int rc = ArrayToRawString(v, name, FILE_NAME_LIMIT)) return rc;
    QString path = UnicodeOfApl(name);
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "bmp" && suffix != "ico" && suffix != "cur") return NOT_SUPPORTED;
    icon = suffix != "bmp";
    QFile file(path);
    if (!OpenFileToRead(file)) return FILE_FAILURE;
    QImageReader reader(&file, suffix == "cur" ? QByteArray("cur") : suffix.toLatin1());
    if (!reader.read(&image)) return FILE_FAILURE;
    return OK;
}

// The images of a picture at the list's size: a strip as wide as several
// images gives several, anything else is scaled to one.
void split_into(const QPixmap& picture, QSize size, std::vector<QPixmap>& into) {
    if (picture.height() == size.height() && picture.width() > size.width() && picture.width() % size.width() == 0) {
        for (int x = 0; x < picture.width(); x += size.width())
            into.push_back(picture.copy(x, 0, size.width(), size.height()));
        return;
    }
    into.push_back(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

QwiImageList::QwiImageList(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object) {
    classId = CLASS_IMAGELIST;
    name = object_name;
    scaleMode = SCALE_PIXELS;
}

void QwiImageList::AddUser(QwiObj* user) { users.insert(users.begin(), user); }

void QwiImageList::RemoveUser(QwiObj* user) {
    auto it = std::find(users.begin(), users.end(), user);
    if (it != users.end()) users.erase(it);
}

void QwiImageList::Destroy() {
    // Each user lets go of this list before it goes.
    std::vector<QwiObj*> told;
    told.swap(users);
    for (QwiObj* user : told) user->ForgetImageList(this);
    QwiObj::Destroy();
}

int QwiImageList::AddItem(const uint8_t* value, QSize size, std::vector<QPixmap>& into) const {
    const uint8_t* item = open_scalar(value);
    const uint8_t* mask = nullptr;
    if (word_at(item, 8) == NESTED_VECTOR_WORD) {
        std::vector<const uint8_t*> pair = ItemsOf(item);
        if (pair.size() != 2) return DOMAIN;
        item = open_scalar(pair[0]);
        mask = open_scalar(pair[1]);
    }
    QImage image;
    bool icon = false;
    if ((is_text(item) || (mask && is_text(mask))) && !ServesFileMember()) return FILE_FAILURE;
    if (is_text(item)) {
        if (int rc = read_file(item, image, icon)) return rc;
    } else if (is_matrix(item)) {
        if (ImageOfMatrix(item, image) != OK || image.isNull()) return DOMAIN;
    } else {
        return DOMAIN;
    }
    QPixmap picture = QPixmap::fromImage(image);
    if (!icon && masked) {
        QColor transparent = ColourOfNumber(maskColour);
        if (mask && is_text(mask)) {
            QImage mask_image;
            bool mask_icon = false;
            if (int rc = read_file(mask, mask_image, mask_icon)) return rc == NOT_SUPPORTED ? FILE_FAILURE : rc;
            picture.setMask(QBitmap::fromImage(mask_image.createHeuristicMask()));
        } else if (mask && is_matrix(mask)) {
            QImage mask_image;
            if (ImageOfMatrix(mask, mask_image) != OK || mask_image.isNull()) return DOMAIN;
            picture.setMask(QBitmap::fromImage(mask_image.convertToFormat(QImage::Format_Mono)));
        } else {
            if (mask)
                if (int rc = colour_item(mask, transparent)) return rc;
            picture.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
        }
    } else if (mask && !is_text(mask) && !is_matrix(mask)) {
        QColor unused;
        if (int rc = colour_item(mask, unused)) return rc;
    }
    split_into(picture, size, into);
    return OK;
}

int QwiImageList::AddItems(const uint8_t* value, QSize size, std::vector<QPixmap>& into) const {
    if (!value) return DOMAIN;
    const uint8_t* v = open_scalar(value);
    // A nested vector is a list of items, unless it is one pair whose
    // second item is a mask.
    if (word_at(v, 8) == NESTED_VECTOR_WORD) {
        for (const uint8_t* item : ItemsOf(v))
            if (int rc = AddItem(item, size, into)) return rc;
        return OK;
    }
    return AddItem(v, size, into);
}

void QwiImageList::Rebuild() {
    images.clear();
    if (imageNames.empty()) return;
    std::vector<QPixmap> again;
    AddItems(imageNames.data(), imageSize, again);
    images = std::move(again);
}

const QwiMemberTable& QwiImageList::Members() {
    using M = QwiImageList;
    static const QwiMemberTable table = QwiMemberTable::Of<M>(&QwiObj::Members(),
                                                              {
                                                                  {MEMBER_IMAGESIZE, MemberType::Number,
                                                                   [](M& l, int, uint8_t* area, uint32_t size) {
                                                                       double x = 1, y = 1;
                                                                       l.GetScaleFactors(x, y, false);
                                                                       return WriteRecord(
                                                                           FloatVectorRecord({l.imageSize.height() / y,
                                                                                              l.imageSize.width() / x}),
                                                                           area, size);
                                                                   },
                                                                   [](M& l, int, const uint8_t* value) {
                                                                       double numbers[2] = {};
                                                                       uint32_t count = 0;
                                                                       if (!value ||
                                                                           GetArrayFloats(value, numbers, 2, &count) !=
                                                                               OK ||
                                                                           count != 2)
                                                                           return LENGTH;
                                                                       double x = 1, y = 1;
                                                                       l.GetScaleFactors(x, y, false);
                                                                       int height = int(numbers[0] * y),
                                                                           width = int(numbers[1] * x);
                                                                       if (height <= 0 || width <= 0) return DOMAIN;
                                                                       l.imageSize = QSize(width, height);
                                                                       l.Rebuild();
                                                                       return OK;
                                                                   }},
                                                                  {MEMBER_IMAGEALLOC, MemberType::Integer,
                                                                   [](M& l, int, uint8_t* area, uint32_t) {
                                                                       return MakeIntegerPair(area, l.growBy, l.growBy);
                                                                   },
                                                                   [](M& l, int, const uint8_t* value) {
                                                                       int32_t pair[2] = {};
                                                                       uint32_t count = 0;
                                                                       if (!value ||
                                                                           GetArrayIntegers(value, pair, 2, &count) !=
                                                                               OK ||
                                                                           count != 2)
                                                                           return LENGTH;
                                                                       l.growBy = pair[1];
                                                                       l.Rebuild();
                                                                       return OK;
                                                                   }},
                                                                  {MEMBER_IMAGENAMES, MemberType::Any,
                                                                   [](M& l, int, uint8_t* area, uint32_t size) {
                                                                       if (l.imageNames.empty()) return NO_VALUE;
                                                                       if (l.imageNames.size() + 16 >= size)
                                                                           return l.TooLarge(l.imageNames.size() + 16);
                                                                       return WriteRecord(l.imageNames, area, size);
                                                                   },
                                                                   [](M& l, int, const uint8_t* value) {
                                                                       // A fresh list at the defaults, taken only when
                                                                       // every item loads.
                                                                       std::vector<QPixmap> loaded;
                                                                       bool kept = l.masked;
                                                                       l.masked = true;
                                                                       int rc = l.AddItems(value, DEFAULT_IMAGE_SIZE,
                                                                                           loaded);
                                                                       l.masked = kept;
                                                                       if (rc != OK) return rc;
                                                                       l.images = std::move(loaded);
                                                                       l.imageSize = DEFAULT_IMAGE_SIZE;
                                                                       l.masked = true;
                                                                       l.imageNames = CopyRecord(value);
                                                                       return OK;
                                                                   }},
                                                                  {MEMBER_IMAGECOUNT, MemberType::Integer,
                                                                   [](M& l, int, uint8_t* area, uint32_t) {
                                                                       return MakeIntegerScalar(
                                                                           area, int32_t(l.images.size()));
                                                                   }},
                                                                  {MEMBER_STYLE, MemberType::Integer,
                                                                   IntegerGetter<M>([](M& l) {
                                                                       return l.masked ? 0 : 1;
                                                                   }),
                                                                   BooleanSetter<M>([](M& l, bool style) {
                                                                       l.masked = !style;
                                                                   })},
                                                                  {MEMBER_MASKCOLOR, MemberType::Integer,
                                                                   IntegerGetter<M>([](M& l) { return l.maskColour; }),
                                                                   [](M& l, int, const uint8_t* value) {
                                                                       int32_t parts[3] = {};
                                                                       uint32_t count = 0;
                                                                       if (!value) return DOMAIN;
                                                                       if (int rc = GetArrayIntegers(value, parts, 3,
                                                                                                     &count))
                                                                           return rc;
                                                                       if (count == 1) {
                                                                           l.maskColour = parts[0];
                                                                           return OK;
                                                                       }
                                                                       if (count != 3) return LENGTH;
                                                                       for (int32_t p : parts)
                                                                           if (p < 0 || p > COLOUR_PART_LIMIT)
                                                                               return DOMAIN;
                                                                       l.maskColour =
                                                                           parts[0] + 256 * parts[1] + 65536 * parts[2];
                                                                       return OK;
                                                                   }},
                                                                  // Qt's images have no list handle to give.
                                                                  {
                                                                      MEMBER_HANDLE, MemberType::Integer,
                                                                      [](M&, int, uint8_t*,
                                                                         uint32_t) { return NOT_SUPPORTED; }},
                                                                  {MEMBER_OVERLAYS, MemberType::Integer,
                                                                   [](M& l, int, uint8_t* area, uint32_t size) {
                                                                       std::vector<int32_t> set;
                                                                       for (int32_t v : l.overlays) {
                                                                           if (v == -1) break;
                                                                           set.push_back(v);
                                                                       }
                                                                       Record record(16 + 4 * set.size());
                                                                       uint32_t header[4] = {0, uint32_t(record.size()),
                                                                                             INT_VECTOR_WORD,
                                                                                             uint32_t(set.size())};
                                                                       std::memcpy(record.data(), header,
                                                                                   sizeof header);
                                                                       if (!set.empty())
                                                                           std::memcpy(record.data() + 16, set.data(),
                                                                                       4 * set.size());
                                                                       return WriteRecord(record, area, size);
                                                                   },
                                                                   [](M& l, int, const uint8_t* value) {
                                                                       int32_t given[4] = {};
                                                                       uint32_t count = 0;
                                                                       if (!value) return DOMAIN;
                                                                       if (int rc = GetArrayIntegers(value, given, 4,
                                                                                                     &count))
                                                                           return rc;
                                                                       for (uint32_t i = 0; i < count; ++i)
                                                                           if (given[i] < 1 ||
                                                                               size_t(given[i]) > l.images.size())
                                                                               return DOMAIN;
                                                                       l.overlays.fill(-1);
                                                                       for (uint32_t i = 0; i < count; ++i)
                                                                           l.overlays[i] = given[i];
                                                                       return OK;
                                                                   }},
                                                                  {MEMBER_ADDIMAGES, MemberType::Any, nullptr,
                                                                   [](M& l, int, const uint8_t* value) {
                                                                       int rc =
                                                                           l.AddItems(value, l.imageSize, l.images);
                                                                       if (rc == OK) l.imageNames.clear();
                                                                       return rc;
                                                                   }},
                                                              });
    return table;
}

int FindImageList(QwiObj* user, const std::string& given, QwiImageList*& list) {
    list = nullptr;
    std::string path = !given.empty() && given[0] == '.' ? user->GetFullName() + given : given;
    QwiObj* object = user->System();
    size_t start = 0;
    while (object && start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        QwiObj* c = object->firstChild;
        while (c && c->name != part) c = c->nextSibling;
        object = c;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (!object) return NO_OBJECT;
    list = dynamic_cast<QwiImageList*>(object);
    return list ? OK : DOMAIN;
}
