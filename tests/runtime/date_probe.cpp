// Prints the system date as the program reads it, for tests that pin the
// clock from outside.
#include <cstdio>

#include "runtime/system_date.h"

int main() {
    std::fputs(tamborix::system_date_string().str().c_str(), stdout);
    return 0;
}
