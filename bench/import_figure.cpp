// The import of 1,000 contact cards into occasion files of 1,000 to
// 1,000,000 realistic records, beside its floor run pair by pair: copying
// the file the import leaves to a new file and flushing it (cp, then sync
// on the copy), which any change that rewrites the file pays. Each round
// starts from the same file; the ratio is the median of the rounds'
// ratios, the memory the import's largest maximum resident set. The growth
// from the second largest to the largest file, less the smallest file's
// time, shows the import linear in the file.
//
//   import_figure [--sizes 1000,100000,1000000] [--repetitions 5] [--out DIRECTORY]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "occasion_lines.h"

namespace fs = std::filesystem;
using namespace tamborix::bench;

namespace {

constexpr int cards = 1000;

// Cards as address books write them, a birthday each, none of them in the
// file yet.
std::string card_text() {
    std::string text;
    for (int i = 0; i < cards; ++i) {
        char birthday[16];
        std::snprintf(birthday, sizeof birthday, "19%02d-%02d-%02d", 50 + i % 50, 1 + i % 12,
                      1 + i % 28);
        const std::string name = "Person" + std::to_string(i);
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + name + ";Card;;;\r\nFN:Card " + name +
                "\r\nBDAY:" + birthday + "\r\nEND:VCARD\r\n";
    }
    return text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Point {
    std::size_t records = 0;
    double import = 0, floor = 0, ratio = 0;
    long peak_kib = 0;
};

Point measure(const std::string& program, const fs::path& out, std::size_t records,
              int repetitions) {
    const fs::path directory = out / ("import-" + std::to_string(records));
    fs::create_directories(directory);
    const fs::path original = directory / "original";
    if (!fs::exists(original) &&
        !write_occasion_file(original.string(), records, 3, FieldLengths::Realistic))
        throw std::runtime_error("cannot write " + original.string());
    std::ofstream(directory / "cards.vcf", std::ios::binary) << card_text();
    const fs::path file = directory / "TAMBORIX", copy = directory / "copy";

    Point p;
    p.records = records;
    std::vector<double> imports, floors, ratios;
    for (int r = 0; r < repetitions; ++r) {
        fs::copy_file(original, file, fs::copy_options::overwrite_existing);
        fs::remove(copy);
        const CommandRun import = run_command(
            {"env", "-C", directory.string(), "LC_ALL=C.UTF-8", program, "--import", "cards.vcf"});
        if (import.status != 0) throw std::runtime_error("the import failed");
        const CommandRun cp = run_command({"cp", file.string(), copy.string()});
        const CommandRun sync = run_command({"sync", copy.string()});
        if (cp.status != 0 || sync.status != 0) throw std::runtime_error("cp or sync failed");
        imports.push_back(import.seconds);
        floors.push_back(cp.seconds + sync.seconds);
        ratios.push_back(imports.back() / floors.back());
        p.peak_kib = std::max(p.peak_kib, import.peak_rss_kib);
    }
    p.import = median(imports);
    p.floor = median(floors);
    p.ratio = median(ratios);
    return p;
}

std::vector<std::size_t> sizes_of(const std::string& list) {
    std::vector<std::size_t> sizes;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        sizes.push_back(std::stoul(list.substr(at, comma - at)));
        at = comma + 1;
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes = {1000, 100000, 1000000};
    int repetitions = 5;
    fs::path out = fs::temp_directory_path() / "tamborix-import-figure";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--sizes") sizes = sizes_of(argv[i + 1]);
        if (option == "--repetitions") repetitions = std::max(1, std::atoi(argv[i + 1]));
        if (option == "--out") out = argv[i + 1];
    }
    try {
        std::vector<Point> points;
        std::printf("%-10s %12s %16s %8s %12s\n", "records", "import", "cp+sync (floor)", "ratio",
                    "peak memory");
        for (const std::size_t records : sizes) {
            points.push_back(measure(TAMBORIX_PROGRAM, out, records, repetitions));
            const Point& p = points.back();
            std::printf("%-10zu %9.1f ms %13.1f ms %7.2fx %8ld KiB\n", p.records, p.import * 1e3,
                        p.floor * 1e3, p.ratio, p.peak_kib);
        }
        if (points.size() >= 2) {
            const Point& a = points[points.size() - 2];
            const Point& b = points.back();
            const double fixed = points.size() >= 3 ? points.front().import : 0;
            const double exponent = std::log((b.import - fixed) / (a.import - fixed)) /
                                    std::log(static_cast<double>(b.records) / a.records);
            std::printf("growth from %zu to %zu records: exponent %.2f (linear: at most 1.1)\n",
                        a.records, b.records, exponent);
        }
        std::printf("%d rounds a size, medians; the ratio is the median of the rounds' ratios\n",
                    repetitions);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import_figure: %s\n", e.what());
        return 1;
    }
    return 0;
}
