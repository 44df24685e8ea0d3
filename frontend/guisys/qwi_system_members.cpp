// The System object's own members (see qwi_system_members.h).
#include "frontend/guisys/qwi_system_members.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QScreen>

#include "frontend/app/array_values.h"
#include "frontend/app/unicode_text.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/qwi.h"
#include "frontend/guisys/qwi_visbase.h"

namespace kovawin {

namespace {

constexpr int OK = 0;
constexpr int NOT_HERE = -1;
constexpr int DOMAIN = 12;

constexpr int MEMBER_SIZE = 3;
constexpr int MEMBER_POINTER = 78;
constexpr int MEMBER_WORKAREA = 106;
constexpr int MEMBER_PRINTERS = 127;
constexpr int MEMBER_FONTS = 164;
constexpr int MEMBER_RESET = 298;
constexpr int MEMBER_SIGNAL = 338;

int names_result(const QStringList& names, uint8_t* area, uint32_t size) {
    std::vector<Record> items;
    for (const QString& name : names) items.push_back(CharRecord(AplOfUnicode(name)));
    if (items.empty()) return MakeCharVector(area, "", size);
    return WriteRecord(NestedRecord(items), area, size);
}

}  // namespace

int GetSystemMember(QwiSystem& system, int member, uint8_t* area, uint32_t size) {
    switch (member) {
        case MEMBER_SIZE:
        case MEMBER_WORKAREA: {
            QScreen* screen = QGuiApplication::primaryScreen();
            if (!screen) return DOMAIN;
            double x = 1, y = 1;
            system.GetScaleFactors(x, y, false);
            QRect r = member == MEMBER_SIZE ? screen->geometry() : screen->availableGeometry();
            std::vector<double> values;
            if (member == MEMBER_WORKAREA) values = {r.top() / y, r.left() / x};
            values.push_back(r.height() / y);
            values.push_back(r.width() / x);
            return WriteRecord(FloatVectorRecord(values), area, size);
        }
        case MEMBER_FONTS: return names_result(QFontDatabase::families(), area, size);
        case MEMBER_PRINTERS: return names_result(QPrinterInfo::availablePrinterNames(), area, size);
        case MEMBER_POINTER: {
            const QCursor* cursor = QApplication::overrideCursor();
            return MakeIntegerScalar(area, cursor ? PointerCodeOfShape(cursor->shape()) : POINTER_DEFAULT);
        }
        case MEMBER_RESET:
            system.Destroy();
            system.ClearEventQueue();
            while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
            return MakeEmptyMatrix(area);
        // No task of this front end is run by another's object, so there
        // is no owner to signal.
        case MEMBER_SIGNAL: return MakeEmptyMatrix(area);
        default: return NOT_HERE;
    }
}

int SetSystemMember(QwiSystem&, int member, const uint8_t* value) {
    switch (member) {
        case MEMBER_POINTER: {
            int32_t code = 0;
            if (int rc = ReadPointerValue(value, &code)) return rc;
            while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
            int shape = ShapeOfPointerCode(code);
            if (shape >= 0 && code != POINTER_DEFAULT) QApplication::setOverrideCursor(QCursor(Qt::CursorShape(shape)));
            return OK;
        }
        case MEMBER_SIGNAL: return value ? OK : DOMAIN;
        default: return NOT_HERE;
    }
}

}  // namespace kovawin
