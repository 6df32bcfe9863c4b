#pragma once

#include "runtime/basic_string.h"

namespace tamborix {

// One line of the occasion file.
struct OccasionRecord {
    BasicString name;
    BasicString date;
    BasicString occasion;
    friend bool operator==(const OccasionRecord&, const OccasionRecord&) = default;
};

}  // namespace tamborix
