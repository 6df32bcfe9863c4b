// The properties an exported event carries the record's own fields in, so
// that reading the calendar back gives the same records.
#pragma once

namespace tamborix {

inline constexpr const char* name_property = "X-TAMBORIX-NAME";
inline constexpr const char* occasion_property = "X-TAMBORIX-OCCASION";

}  // namespace tamborix
