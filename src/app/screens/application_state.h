// The application's variables: all of them live for the whole run and are
// cleared (numbers to 0, strings to empty) at the start and by every reset.
#pragma once

#include "runtime/basic_string.h"

namespace tamborix {

struct ApplicationState {
    // Main menu.
    BasicString menu_key;
    float idle_counter = 0;
    // Month search.
    BasicString month_entry;
    // Occasion entry and deletion.
    BasicString entry_key;
    BasicString confirm_answer;
    BasicString delete_name;
    BasicString delete_key;

    void clear() { *this = ApplicationState{}; }
};

}  // namespace tamborix
