// The members of a GUI class as a table: for each member id, its value
// type, the routine that gets it, the routine that sets it, the state in
// which it is refused and whether `properties`/`methods` list it.  One get
// and one set (QwiObj::GetProperty, QwiObj::SetProperty) read the table of
// the object's class; the class information reads the same tables, so what
// a class lists is what it answers.
//
// A class's table starts from its base's: its own entries are laid over
// the base's member by member, and the result is kept as an array indexed
// by member id, built once (a function-local static of the class's
// `Members()`).  An entry that gives a getter replaces the base's getter,
// one that gives a setter replaces the base's setter, and one that gives
// neither keeps the base's routines (it lists, hides or refuses the base's
// member).  A member no entry answers gets 12 (domain), as an unknown one.
//
//   const QwiMemberTable& QwiTimer::Members() {
//       static const QwiMemberTable table = QwiMemberTable::Of<QwiTimer>(&QwiObj::Members(), {
//           {MEMBER_ENABLED, MemberType::Boolean,
//            [](QwiTimer& t, int, uint8_t* area, uint32_t) { return MakeBooleanScalar(area, t.enabled); },
//            [](QwiTimer& t, int, const uint8_t* value) { ... }},
//       }, {EVENT_TIMER});
//       return table;
//   }
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "frontend/guisys/gui_names.h"

class QwiObj;
struct PropertyFlags;

namespace kovawin {

// What a get of the member answers (a method: what it gives back), for the
// class information and the tests of the tables.
enum class MemberType : uint8_t {
    Any,      // not fixed, or not yet given (keeps the base's type)
    Boolean,  // a 0 or 1
    Integer,  // integers: a scalar, a pair, a vector or a matrix
    Number,   // numbers, integer or floating
    Text,     // a character vector or matrix
    Nested,   // a nested array (or an empty character vector for none)
};

// Whether the member is listed by `properties`/`methods` and the class
// information.
enum class MemberShow : uint8_t {
    Listed,
    // Answered but not listed: the root's members that only the classes
    // that offer them list.
    Hidden,
    // Not a member of this class, though its base has it: answered as an
    // unknown member.
    Removed,
};

inline constexpr uint8_t REFUSE_GET = 1;
inline constexpr uint8_t REFUSE_SET = 2;
inline constexpr uint8_t REFUSE_BOTH = REFUSE_GET | REFUSE_SET;

// A state in which the member is refused, and the error it is refused with;
// checked before the getter or setter (`on` says which of the two).
struct MemberRefusal {
    bool (*refused)(const QwiObj& object) = nullptr;
    int code = 0;
    uint8_t on = REFUSE_BOTH;
};

// A member of class C.  Getters and setters are plain functions or
// capture-less lambdas on the class itself; the member id is passed for
// routines that serve several members.
template <class C>
struct QwiMember {
    using Getter = int (*)(C& object, int member, uint8_t* area, uint32_t size);
    using Setter = int (*)(C& object, int member, const uint8_t* value);
    int id = NO_MEMBER;
    MemberType type = MemberType::Any;
    Getter get = nullptr;
    Setter set = nullptr;
    MemberRefusal refusal{};
    MemberShow show = MemberShow::Listed;
};

class QwiMemberTable {
public:
    // The table of class C: its base's (null for the root) with C's own
    // entries laid over it, and the events C adds to or drops from its
    // base's.
    // `answers`, when given, says when C's own getters and setters answer:
    // while it is false the base's answer in their place (a visible object
    // without a control answers as the root).
    template <class C>
    static QwiMemberTable Of(const QwiMemberTable* base, std::initializer_list<QwiMember<C>> members,
                             std::initializer_list<int> events = {}, std::initializer_list<int> dropped_events = {},
                             bool (*answers)(const QwiObj& object) = nullptr);

    // 0 or a result code, as QwiObj::GetProperty and SetProperty answer.
    int Get(QwiObj& object, int member, uint8_t* area, uint32_t size) const;
    int Set(QwiObj& object, int member, const uint8_t* value) const;
    // Marks the listed members and the events (the caller clears the flags).
    void Describe(PropertyFlags& flags) const;

    bool Listed(int member) const;
    bool Gets(int member) const;
    bool Sets(int member) const;
    MemberType Type(int member) const;

private:
    using AnyFunction = void (*)();
    // Calls a getter or setter of a class, cast back to its own type, on
    // the object cast to the class.
    struct Calls {
        int (*get)(AnyFunction getter, QwiObj& object, int member, uint8_t* area, uint32_t size);
        int (*set)(AnyFunction setter, QwiObj& object, int member, const uint8_t* value);
    };
    struct Routine {
        AnyFunction function = nullptr;
        const Calls* calls = nullptr;
        MemberRefusal refusal{};
        // While `answers` is false, `base` answers in this routine's place.
        bool (*answers)(const QwiObj& object) = nullptr;
        const QwiMemberTable* base = nullptr;
    };
    struct Slot {
        Routine get, set;
        MemberType type = MemberType::Any;
        MemberShow show = MemberShow::Removed;
    };

    template <class C>
    static int CallGet(AnyFunction getter, QwiObj& object, int member, uint8_t* area, uint32_t size) {
        return reinterpret_cast<typename QwiMember<C>::Getter>(getter)(static_cast<C&>(object), member, area, size);
    }
    template <class C>
    static int CallSet(AnyFunction setter, QwiObj& object, int member, const uint8_t* value) {
        return reinterpret_cast<typename QwiMember<C>::Setter>(setter)(static_cast<C&>(object), member, value);
    }
    template <class C>
    static constexpr Calls CALLS_OF{&CallGet<C>, &CallSet<C>};

    QwiMemberTable();
    struct Laid {
        const Calls* calls;
        bool (*answers)(const QwiObj& object);
        const QwiMemberTable* base;
    };
    void Lay(int id, MemberType type, AnyFunction get, AnyFunction set, const MemberRefusal& refusal, MemberShow show,
             const Laid& by);
    void MarkEvent(int id, bool on);
    const Slot* SlotOf(int member) const;

    std::vector<Slot> slots_;
    std::array<uint8_t, EVENT_COUNT> events_{};
};

template <class C>
QwiMemberTable QwiMemberTable::Of(const QwiMemberTable* base, std::initializer_list<QwiMember<C>> members,
                                  std::initializer_list<int> events, std::initializer_list<int> dropped_events,
                                  bool (*answers)(const QwiObj& object)) {
    static_assert(std::is_base_of_v<QwiObj, C>, "a member table belongs to a GUI class");
    QwiMemberTable table = base ? *base : QwiMemberTable();
    const Laid by{&CALLS_OF<C>, base ? answers : nullptr, base};
    for (const QwiMember<C>& m : members)
        table.Lay(m.id, m.type, reinterpret_cast<AnyFunction>(m.get), reinterpret_cast<AnyFunction>(m.set), m.refusal,
                  m.show, by);
    for (int id : events) table.MarkEvent(id, true);
    for (int id : dropped_events) table.MarkEvent(id, false);
    return table;
}

}  // namespace kovawin
