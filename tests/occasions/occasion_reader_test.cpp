// The records the screens read: only those of the month or of the name
// asked for, whether the table's fast path passed over the others or left
// them to be read (records in a form other than the one the program writes),
// and a deletion's copy holds every record not offered, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/occasions/occasion_reader.h"
#include "store/file_table.h"
#include "store/simulated_disk.h"

namespace tamborix {
namespace {

// Written records, which the fast paths pass, mixed with unquoted ones,
// which they stop at.
const std::string occasion_file =
    "\"Ann\",\"03-01-1990\",\"Birthday\"\r\n"
    "\"Bob\",\"04-02-1980\",\"Birthday\"\r\n"
    "Cy,03-05-1970,Wedding\r\n"
    "Dee,05-05-1970,Wedding\r\n"
    "\"Annabel\",\"12-24-1999\",\"Name day\"\r\n"
    "Anne,05-05-1970,Wedding\r\n"
    "Al,03-06-1971,First job\r\n"
    "\"An\",\"03-07-2000\",\"Moved\"\r\n"
    "\"Eve\",\"03-09-2000\",\"Name day\"\r\n";

constexpr int source = 2;
constexpr int target = 3;

std::vector<std::string> names_read(OccasionReader& reader) {
    std::vector<std::string> names;
    OccasionRecord record;
    while (reader.next(record)) names.push_back(record.name.str());
    return names;
}

// Each case on a disk of its own, the file read in blocks of the size given.
class OccasionReaderTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OccasionReaderTest, AMonthsRecordsAndNoOthers) {
    struct Case {
        const char* reference;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"03-15-2024", {"Ann", "Cy", "Al", "An", "Eve"}},
        {"05", {"Dee", "Anne"}},
        {"12/24", {"Annabel"}},
        {"3", {}},
        {"07-01-2024", {}},
    };
    for (const Case& c : cases) {
        test::SimulatedDisk disk({{"TAMBORIX", occasion_file}});
        FileTable files(disk, GetParam());
        files.open_file(source, "TAMBORIX", FileMode::Input);
        auto reader = OccasionReader::of_month(files, source, c.reference);
        EXPECT_EQ(names_read(reader), c.names) << c.reference;
    }
}

TEST_P(OccasionReaderTest, ANamesRecordsOfferedAndTheRestCopiedInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> offered;
        std::string copy;
    };
    const Case cases[] = {
        {"Annie",
         {"Ann", "Annabel", "Anne"},
         "\"Bob\",\"04-02-1980\",\"Birthday\"\r\n"
         "\"Cy\",\"03-05-1970\",\"Wedding\"\r\n"
         "\"Dee\",\"05-05-1970\",\"Wedding\"\r\n"
         "\"Al\",\"03-06-1971\",\"First job\"\r\n"
         "\"An\",\"03-07-2000\",\"Moved\"\r\n"
         "\"Eve\",\"03-09-2000\",\"Name day\"\r\n"},
        // A name shorter than the compared bytes is compared whole.
        {"An",
         {"An"},
         "\"Ann\",\"03-01-1990\",\"Birthday\"\r\n"
         "\"Bob\",\"04-02-1980\",\"Birthday\"\r\n"
         "\"Cy\",\"03-05-1970\",\"Wedding\"\r\n"
         "\"Dee\",\"05-05-1970\",\"Wedding\"\r\n"
         "\"Annabel\",\"12-24-1999\",\"Name day\"\r\n"
         "\"Anne\",\"05-05-1970\",\"Wedding\"\r\n"
         "\"Al\",\"03-06-1971\",\"First job\"\r\n"
         "\"Eve\",\"03-09-2000\",\"Name day\"\r\n"},
    };
    for (const Case& c : cases) {
        test::SimulatedDisk disk({{"TAMBORIX", occasion_file}});
        FileTable files(disk, GetParam());
        files.open_replacement(target, "TEMP$$$", "TAMBORIX");
        files.open_file(source, "TAMBORIX", FileMode::Input);
        auto reader = OccasionReader::named(files, source, c.name, 3, target);
        EXPECT_EQ(names_read(reader), c.offered) << c.name;
        files.close_file(source);
        files.close_file(target);
        files.replace_file("TEMP$$$", "TAMBORIX");
        EXPECT_EQ(disk.visible_files().at("TAMBORIX"), c.copy) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(ReadBlocks, OccasionReaderTest,
                         ::testing::Values(FileTable::standard_block_size,
                                           FileTable::large_block_size));

}  // namespace
}  // namespace tamborix
