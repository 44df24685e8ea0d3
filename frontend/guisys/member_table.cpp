// The member tables of the GUI classes (see member_table.h).
#include "frontend/guisys/member_table.h"

#include <stdexcept>

#include "frontend/core/result_codes.h"
#include "frontend/guisys/qwi.h"

namespace kovawin {

using namespace kovawin::result_codes;

// A fresh slot is Removed and has no routines, so a member that no entry lays is answered as
// unknown.
QwiMemberTable::QwiMemberTable() : slots_(size_t(MEMBER_COUNT)) {}

void QwiMemberTable::Lay(int id, MemberType type, AnyFunction get, AnyFunction set, const MemberRefusal& refusal,
                         MemberShow show, const Laid& by) {
    // Thrown while the class's table is being built, so a bad id stops the table from coming into
    // use.
    if (id < 0 || id >= MEMBER_COUNT) throw std::out_of_range("member table entry with no member id");
    Slot& slot = slots_[size_t(id)];
    // Clears the base's routines too, so both Get and Set then answer DOMAIN.
    if (show == MemberShow::Removed) {
        slot = Slot{};
        return;
    }
    slot.show = show;
    if (type != MemberType::Any) slot.type = type;
    auto lay = [&](Routine& routine, AnyFunction function, uint8_t which) {
        // The refusal is kept for the directions in `on`: REFUSE_SET is 2, and 2 & REFUSE_GET is
        // 0, so the getter is laid without it.
        MemberRefusal own = refusal.refused && (refusal.on & which) ? refusal : MemberRefusal{};
        // A new function replaces the whole routine, including a refusal inherited from the base.
        // Without one, just the refusal changes, and the base's `calls` stay, so its function is
        // still cast back to the right type.
        if (function) routine = Routine{function, by.calls, own, by.answers, by.base};
        else if (own.refused) routine.refusal = own;
    };
    lay(slot.get, get, REFUSE_GET);
    lay(slot.set, set, REFUSE_SET);
}

void QwiMemberTable::MarkEvent(int id, bool on) { events_.at(size_t(id)) = on ? 1 : 0; }

const QwiMemberTable::Slot* QwiMemberTable::SlotOf(int member) const {
    return member >= 0 && member < MEMBER_COUNT ? &slots_[size_t(member)] : nullptr;
}

int QwiMemberTable::Get(QwiObj& object, int member, uint8_t* area, uint32_t size) const {
    const Slot* slot = SlotOf(member);
    if (!slot) return DOMAIN;
    const Routine& get = slot->get;
    // Comes before the refusal, so while the base answers, the base's own refusals apply. `base`
    // is set wherever `answers` is, as Of drops `answers` for a root table.
    if (get.answers && !get.answers(object)) return get.base->Get(object, member, area, size);
    // Tested before the function, so a refused member without a getter answers its refusal code,
    // not DOMAIN.
    if (get.refusal.refused && get.refusal.refused(object)) return get.refusal.code;
    if (!get.function) return DOMAIN;
    return get.calls->get(get.function, object, member, area, size);
}

int QwiMemberTable::Set(QwiObj& object, int member, const uint8_t* value) const {
    const Slot* slot = SlotOf(member);
    if (!slot) return DOMAIN;
    const Routine& set = slot->set;
    if (set.answers && !set.answers(object)) return set.base->Set(object, member, value);
    if (set.refusal.refused && set.refusal.refused(object)) return set.refusal.code;
    if (!set.function) return DOMAIN;
    return set.calls->set(set.function, object, member, value);
}

void QwiMemberTable::Describe(PropertyFlags& flags) const {
    for (size_t id = 0; id < slots_.size(); ++id)
        if (slots_[id].show == MemberShow::Listed) flags.members[id] = 1;
    for (size_t id = 0; id < events_.size(); ++id)
        if (events_[id]) flags.events[id] = 1;
}

bool QwiMemberTable::Listed(int member) const {
    const Slot* slot = SlotOf(member);
    return slot && slot->show == MemberShow::Listed;
}

// Tells whether a getter is laid, not whether a get would succeed now: refusals and `answers`
// depend on the object.
bool QwiMemberTable::Gets(int member) const {
    const Slot* slot = SlotOf(member);
    return slot && slot->get.function;
}

bool QwiMemberTable::Sets(int member) const {
    const Slot* slot = SlotOf(member);
    return slot && slot->set.function;
}

MemberType QwiMemberTable::Type(int member) const {
    const Slot* slot = SlotOf(member);
    return slot ? slot->type : MemberType::Any;
}

}  // namespace kovawin
