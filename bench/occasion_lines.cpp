#include "occasion_lines.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace tamborix::bench {

namespace {
constexpr std::array<const char*, 4> occasions = {"BIRTHDAY", "ANNIVERSARY", "NAME DAY", "NONE"};
}

std::string occasion_line(std::size_t index, int month) {
    char line[96];
    const int day = static_cast<int>(index % 28) + 1;
    const int n = std::snprintf(line, sizeof line, "\"NAME %zu\",\"%02d/%02d\",\"%s\"\r\n", index,
                                month, day, occasions[index % occasions.size()]);
    return std::string(line, static_cast<std::size_t>(n));
}

std::string occasion_lines(std::size_t records, int month) {
    std::string lines;
    lines.reserve(records * 34);
    for (std::size_t i = 0; i < records; ++i) lines += occasion_line(i, month);
    return lines;
}

bool write_occasion_file(const std::string& path, std::size_t records, int month) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    constexpr std::size_t batch = 10000;
    for (std::size_t first = 0; first < records && out; first += batch) {
        std::string lines;
        for (std::size_t i = first; i < records && i < first + batch; ++i)
            lines += occasion_line(i, month);
        out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    }
    out.close();
    return static_cast<bool>(out);
}

}  // namespace tamborix::bench
