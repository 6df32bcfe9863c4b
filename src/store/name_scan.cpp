#include "store/name_scan.h"

#include "store/written_form.h"

namespace tamborix {

std::size_t pass_records_not_named(std::string_view data, bool ends_data, std::size_t from,
                                   std::string_view prefix, std::size_t width) {
    return pass_written_records(data, ends_data, from,
                                [prefix, width](std::string_view name, std::string_view) {
                                    return name.substr(0, width) != prefix;
                                });
}

}  // namespace tamborix
