// One add, as the entry screen makes it (open to add, write the record,
// close), beside its floor in the same run: a durable append of one line to
// a file of the same size (O_APPEND write, fdatasync, close). Pairs of the
// two alternate, first one then the other first; the figure is the median
// of the per-pair ratios, at 10^3 and at 10^6 records of realistic fields.
//
//   micro_add [directory] [pairs]
//
// The directory (the working directory by default) should be on the disk
// whose flushes are to be weighed: on a tmpfs a flush costs nothing.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "occasion_lines.h"
#include "store/file_table.h"

namespace tamborix::bench {
namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double durable_append(const std::string& path, const std::string& line) {
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
        ::fdatasync(fd) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
    return seconds_since(start);
}

double one_add(FileTable& files, const OccasionRecord& record) {
    const auto start = Clock::now();
    files.open_file(1, "TAMBORIX", FileMode::Append);
    files.write_record(1, record);
    files.close_file(1);
    return seconds_since(start);
}

void measure(std::size_t records, int pairs) {
    const std::string baseline = "BASELINE";
    if (!write_occasion_file("TAMBORIX", records, 3, FieldLengths::Realistic) ||
        !write_occasion_file(baseline, records, 3, FieldLengths::Realistic)) {
        std::perror("writing the files");
        std::exit(1);
    }
    const std::string line = occasion_line(records, records + 1, 3, FieldLengths::Realistic);
    const OccasionRecord record{BasicString("ADDED PERSON"), BasicString("03/14"),
                                BasicString("BIRTHDAY")};
    // The entry screen's table lives as long as the program: its first add
    // finds the end of data, as the start screen's listing would have.
    FileTable files(FileTable::large_block_size);
    const double first = one_add(files, record);
    durable_append(baseline, line);

    std::vector<double> adds, appends, ratios;
    for (int i = 0; i < pairs; ++i) {
        double add = 0, append = 0;
        if (i % 2 == 0) {
            add = one_add(files, record);
            append = durable_append(baseline, line);
        } else {
            append = durable_append(baseline, line);
            add = one_add(files, record);
        }
        adds.push_back(add);
        appends.push_back(append);
        ratios.push_back(add / append);
    }
    std::printf(
        "%8zu records: one add %.3f ms, durable append %.3f ms (medians of %d pairs); "
        "median ratio %.2fx; the table's first add %.3f ms\n",
        records, median(adds) * 1e3, median(appends) * 1e3, pairs, median(ratios), first * 1e3);
    ::unlink("TAMBORIX");
    ::unlink(baseline.c_str());
}

}  // namespace
}  // namespace tamborix::bench

int main(int argc, char** argv) {
    if (argc > 1 && ::chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 200;
    for (const std::size_t records : {std::size_t{1000}, std::size_t{1000000}})
        tamborix::bench::measure(records, pairs);
    return 0;
}
