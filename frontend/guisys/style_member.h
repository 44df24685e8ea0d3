// The "style" member of the classes whose style is one integer that the
// class reads and applies itself: any value but one integer is refused as
// a domain error.
//
//   {StyleMember<QwiTreeView, &QwiTreeView::Style, &QwiTreeView::SetStyle>(), ...}
#pragma once

#include <cstdint>

#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/member_table.h"

namespace kovawin {

template <class C, int (C::*Style)() const, void (C::*SetStyle)(int32_t)>
QwiMember<C> StyleMember() {
    return {gui_ids::MEMBER_STYLE, MemberType::Integer,
            [](C& o, int, uint8_t* area, uint32_t) { return MakeIntegerScalar(area, (o.*Style)()); },
            [](C& o, int, const uint8_t* value) {
                int32_t style = 0;
                if (!value || GetArraySingleInteger(value, &style) != result_codes::OK) return result_codes::DOMAIN;
                (o.*SetStyle)(style);
                return result_codes::OK;
            }};
}

}  // namespace kovawin
