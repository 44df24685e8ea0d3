// Getters, setters and members the member tables share: the members got
// or set as one integer or one 0 or 1, the methods that answer nothing,
// and the "border" and "style" members that several classes answer alike.
//
// A shared setter reads the value and refuses an absent one, or any
// other, with 12 (domain) before anything changes; the class's own routine
// then gets the number and does the rest (its own refusals first).  That
// routine captures nothing, takes the object and the number, or the
// object, the member id and the number (for a routine that serves several
// members), and answers a result code, or nothing for a set that cannot
// fail once the value is read.  A shared getter's routine takes the object
// and gives the number.
//
//   {MEMBER_INTERVAL, MemberType::Integer, IntegerGetter<QwiTimer>([](QwiTimer& t) { return t.timer->interval(); }),
//    IntegerSetter<QwiTimer>([](QwiTimer& t, int32_t milliseconds) {
//        if (milliseconds < 0) return DOMAIN;
//        t.timer->setInterval(milliseconds);
//        return OK;
//    })},
#pragma once

#include <QFrame>

#include <cstdint>
#include <type_traits>

#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_table.h"

namespace kovawin {

namespace member_routines {

// Hands the number read to the class's routine and answers its result.
template <class C, class Apply, class Number>
int Hand(C& object, int member, Number number) {
    static_assert(std::is_empty_v<Apply> && std::is_default_constructible_v<Apply>,
                  "a setter's routine captures nothing");
    Apply apply{};
    auto call = [&] {
        if constexpr (std::is_invocable_v<Apply&, C&, int, Number>)
            return apply(object, member, number);
        else
            return apply(object, number);
    };
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        return result_codes::OK;
    } else {
        return int(call());
    }
}

}  // namespace member_routines

// A getter of one integer, or of one 0 or 1: the class's routine takes
// the object and gives the number.
template <class C, class Read>
constexpr typename QwiMember<C>::Getter IntegerGetter(Read) {
    static_assert(std::is_empty_v<Read>, "a getter's routine captures nothing");
    return [](C& object, int, uint8_t* area, uint32_t) { return MakeIntegerScalar(area, Read{}(object)); };
}

template <class C, class Read>
constexpr typename QwiMember<C>::Getter BooleanGetter(Read) {
    static_assert(std::is_empty_v<Read>, "a getter's routine captures nothing");
    return [](C& object, int, uint8_t* area, uint32_t) { return MakeBooleanScalar(area, Read{}(object)); };
}

// The get of a method that acts and gives nothing back: the class's
// routine takes the object and acts; the answer is an empty matrix.
template <class C, class Act>
constexpr typename QwiMember<C>::Getter ActionGetter(Act) {
    static_assert(std::is_empty_v<Act>, "a method's routine captures nothing");
    return [](C& object, int, uint8_t* area, uint32_t) {
        Act{}(object);
        return MakeEmptyMatrix(area);
    };
}

// A setter of one integer.
template <class C, class Apply>
constexpr typename QwiMember<C>::Setter IntegerSetter(Apply) {
    return [](C& object, int member, const uint8_t* value) {
        int32_t number = 0;
        if (int rc = ReadOneInteger(value, number)) return rc;
        return member_routines::Hand<C, Apply>(object, member, number);
    };
}

// A setter of one 0 or 1.
template <class C, class Apply>
constexpr typename QwiMember<C>::Setter BooleanSetter(Apply) {
    return [](C& object, int member, const uint8_t* value) {
        bool on = false;
        if (int rc = ReadOneBoolean(value, on)) return rc;
        return member_routines::Hand<C, Apply>(object, member, on);
    };
}

// The "border" member of the classes whose control shows a frame: 1 while
// the frame shows, set by showing it in `Shown` or hiding it.  `Frame`
// gives the framed widget.
//
//   BorderMember<QwiEdit>([](QwiEdit& o) { return o.memo; }),
template <class C, QFrame::Shape Shown = QFrame::StyledPanel, class Frame>
QwiMember<C> BorderMember(Frame) {
    static_assert(std::is_empty_v<Frame>, "a frame's routine captures nothing");
    return {gui_ids::MEMBER_BORDER, MemberType::Boolean,
            BooleanGetter<C>([](C& o) { return Frame{}(o)->frameShape() != QFrame::NoFrame; }),
            BooleanSetter<C>([](C& o, bool on) { Frame{}(o)->setFrameShape(on ? Shown : QFrame::NoFrame); })};
}

// The "style" member of the classes whose style is one integer that the
// class reads and applies itself.
//
//   {StyleMember<QwiTreeView, &QwiTreeView::Style, &QwiTreeView::SetStyle>(), ...}
template <class C, int (C::*Style)() const, void (C::*SetStyle)(int32_t)>
QwiMember<C> StyleMember() {
    return {gui_ids::MEMBER_STYLE, MemberType::Integer, IntegerGetter<C>([](C& o) { return (o.*Style)(); }),
            IntegerSetter<C>([](C& o, int32_t style) { (o.*SetStyle)(style); })};
}

}  // namespace kovawin
