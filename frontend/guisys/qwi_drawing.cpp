// The drawing members of the GUI objects: 'draw' runs drawing commands on
// the object's drawing list (kept, and replayed whenever the object
// repaints), 'autodraw' says whether the list is replayed at all.
#include <QWidget>

#include <mutex>

#include "frontend/core/array_values.h"
#include "frontend/graphics/draw_list.h"
#include "frontend/graphics/draw_widget.h"
#include "frontend/guisys/qwi.h"
#include "frontend/guisys/gui_ids.h"

using namespace kovawin;

namespace {

using namespace kovawin::gui_ids;

}  // namespace

int SetDrawMember(QwiObj& object, int member, const uint8_t* value) {
    if (!value) return draw_error::DOMAIN;
    QwiDraw* list = object.DrawList();
    if (!list) return member == MEMBER_DRAW ? draw_error::NOT_AVAILABLE : draw_error::DOMAIN;
    if (member == MEMBER_AUTODRAW) {
        auto* widget = dynamic_cast<DrawWidget*>(object.control);
        if (!widget) return draw_error::DOMAIN;
        int32_t on = 0;
        if (int rc = GetArrayBoolean(value, &on)) return rc;
        widget->SetAutoDraw(on != 0);
        return draw_error::OK;
    }
    int rc = list->Execute(value);
    std::vector<uint8_t> answer = list->TakeResult();
    if (rc == draw_error::OK && !answer.empty()) {
        QwiSystem* system = object.System();
        std::lock_guard guard(system->lock);
        system->pendingResult = std::move(answer);
        system->hasPendingResult = true;
    }
    return rc;
}

int GetDrawMember(QwiObj& object, int member, uint8_t* area, uint32_t) {
    if (member != MEMBER_AUTODRAW) return draw_error::DOMAIN;
    auto* widget = dynamic_cast<DrawWidget*>(object.control);
    if (!widget) return draw_error::DOMAIN;
    return MakeBooleanScalar(area, widget->AutoDraw());
}
