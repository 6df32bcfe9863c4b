// File-system faults under the real program: a full disk while adding and
// while deleting, and refusals (an unchangeable file, a read-only directory,
// permission bits, a directory in the file's place). Each shows the run-time
// error report with the number of its meaning and ends the program; the
// occasion file still reads back whole with every record it had, and a
// refused change leaves the directory exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/fault_injection.h"
#include "reliability/reliability_support.h"

namespace tamborix::reliability {
namespace {

const std::string gone_name = "Gone person";

// Records of another month making exactly `size` bytes, the last of them
// named `last_name` and padded to fit.
std::string records_of_size(std::size_t size, const std::string& last_name) {
    const std::string date = date_in_other_month();
    std::string contents;
    for (int i = 0; contents.size() + 260 < size; ++i) {
        contents += record_line("Person " + std::to_string(i), date, "NONE");
    }
    const std::size_t rest = size - contents.size() - record_line(last_name, date, "").size();
    return contents + record_line(last_name, date, std::string(rest, 'p'));
}

enum class Action { Listing, EntryScreen, Adding, Deleting };

// Drives the copy up to the failing step and expects the report of `error`
// and the end of the program with the status of a run-time error.
void run_into_error(Copy& copy, Action action, int error) {
    if (action != Action::Listing) {
        ASSERT_TRUE(copy.wait_for_main_menu());
        copy.send("u");
    }
    if (action == Action::Adding) {
        ASSERT_TRUE(copy.session().wait_until(
            [&](const TerminalSession&) { return copy.shows_fresh_entry_screen(); }));
        ASSERT_TRUE(copy.fill_in_record("New person", date_in_other_month(), "NONE"));
        copy.send("Y\r");
    } else if (action == Action::Deleting) {
        ASSERT_TRUE(copy.session().wait_until(
            [&](const TerminalSession&) { return copy.shows_fresh_entry_screen(); }));
        ASSERT_TRUE(copy.open_delete_dialogue());
        copy.send(gone_name.substr(0, 3) + "\ry");
    }
    EXPECT_TRUE(copy.wait_for_error_report(error))
        << "screen row with a report: " << copy.row(copy.row_with("Error ").value_or(25));
    EXPECT_EQ(copy.session().wait_for_exit(), 1);
}

// Full disk ------------------------------------------------------------------

struct FullDiskCase {
    const char* name;
    const char* options;
    std::size_t file_size;
    bool fill;         // take every block
    std::size_t room;  // then give this many bytes back
    Action action;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) {
    *out << c.name;
}

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, ReportsErrorSixtyOneAndKeepsEveryRecord) {
    if (!running_as_root()) GTEST_SKIP() << "mounting a small file system needs root";
    const FullDiskCase& c = GetParam();
    e2e::TemporaryDirectory directory;
    const std::string disk = directory.file("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
    TmpfsMount mount(disk, c.options);
    if (!mount.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";

    const std::string file = disk + "/" + occasion_file;
    const std::string contents = records_of_size(c.file_size, gone_name);
    write_file(file, contents);
    if (c.fill) {
        fill_file_system(disk + "/filler");
        if (c.room > 0) {
            struct stat st {};
            ASSERT_EQ(::stat((disk + "/filler").c_str(), &st), 0);
            ASSERT_EQ(
                ::truncate((disk + "/filler").c_str(), st.st_size - static_cast<off_t>(c.room)), 0);
        }
    }

    Copy copy(disk);
    run_into_error(copy, c.action, 61);
    EXPECT_EQ(read_file(file), contents);
    // No piece of the deletion's new file is left.
    std::vector<std::string> names = directory_entries(disk);
    std::erase(names, "filler");
    EXPECT_EQ(names, std::vector<std::string>{occasion_file});
}

const FullDiskCase full_disk_cases[] = {
    {"AddingWithNoBlockLeft", "size=64k", 4096, true, 0, Action::Adding},
    // The line's first bytes still fit into the file's last block.
    {"AddingWhereOnlyPartOfTheLineFits", "size=64k", 4096 - 10, true, 0, Action::Adding},
    {"DeletingWithNoBlockLeftForTheCopy", "size=64k", 8192, true, 0, Action::Deleting},
    {"DeletingWhenTheCopyRunsOutPartWay", "size=64k", 12288, true, 4096, Action::Deleting},
    // Room for data, but no file can be made for the copy.
    {"DeletingWithNoFileLeftToCreate", "size=64k,nr_inodes=2", 8192, false, 0, Action::Deleting},
};

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk, ::testing::ValuesIn(full_disk_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Refusals ---------------------------------------------------------------------

// Everything in a directory: each name with its bytes, or with the listing
// of a directory.
std::map<std::string, std::string> snapshot(const std::string& path) {
    std::map<std::string, std::string> entries;
    for (const auto& name : directory_entries(path)) {
        const std::string full = path + "/" + name;
        struct stat st {};
        ::lstat(full.c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            std::string listing = "directory:";
            for (const auto& inner : directory_entries(full)) listing += " " + inner;
            entries[name] = listing;
        } else if ((st.st_mode & S_IRUSR) != 0 || running_as_root()) {
            entries[name] = "mode " + std::to_string(st.st_mode & 07777) + ": " + read_file(full);
        } else {
            entries[name] = "mode " + std::to_string(st.st_mode & 07777);
        }
    }
    return entries;
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "");
    for (std::string directory; std::getline(directories, directory, ':');) {
        if (::access((directory + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// What a case sets up: where the program runs, what it is started through,
// and the faults to undo afterwards.
struct Stage {
    explicit Stage(const e2e::TemporaryDirectory& d)
        : base(d.path()), working_directory(d.path()) {}
    std::string file(const std::string& name) const { return working_directory + "/" + name; }

    std::string base;
    std::string working_directory;
    std::vector<std::string> launcher;
    std::vector<std::shared_ptr<void>> undo;
    std::string skip;
};

void with_records(Stage& stage) {
    write_file(stage.file(occasion_file), records_of_size(2000, gone_name));
}

void make_immutable(Stage& stage, const std::string& name) {
    if (!running_as_root()) {
        stage.skip = "the immutable flag needs root";
        return;
    }
    auto flag = std::make_shared<ImmutableFile>(stage.file(name));
    if (!flag->set()) stage.skip = "the file system takes no immutable flag";
    stage.undo.push_back(flag);
}

// The working directory becomes a read-only view of a directory with the
// given contents.
void read_only_view(Stage& stage, bool with_file) {
    if (!running_as_root()) {
        stage.skip = "a read-only bind mount needs root";
        return;
    }
    const std::string source = stage.base + "/source", view = stage.base + "/view";
    ::mkdir(source.c_str(), 0700);
    ::mkdir(view.c_str(), 0700);
    stage.working_directory = source;
    if (with_file) with_records(stage);
    auto mount = std::make_shared<ReadOnlyView>(source, view);
    if (!mount->mounted()) stage.skip = "a read-only bind mount cannot be made here";
    stage.undo.push_back(mount);
    stage.working_directory = view;
}

// Permission bits refuse the program even when it runs as root.
void without_override(Stage& stage) {
    if (!running_as_root()) return;  // the bits refuse an ordinary user by themselves
    if (!on_path("setpriv")) {
        stage.skip = "setpriv is not installed";
        return;
    }
    stage.launcher.assign(std::begin(without_permission_override),
                          std::end(without_permission_override));
}

struct RefusalCase {
    const char* name;
    std::function<void(Stage&)> prepare;
    Action action;
    int error;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

const RefusalCase refusal_cases[] = {
    {"ImmutableOccasionFileAtTheEntryScreen",
     [](Stage& s) {
         with_records(s);
         make_immutable(s, occasion_file);
     },
     Action::EntryScreen, 75},
    {"ImmutableTemporaryFileWhenDeleting",
     [](Stage& s) {
         with_records(s);
         write_file(s.file(temporary_file), "left from before\r\n");
         make_immutable(s, temporary_file);
     },
     Action::Deleting, 75},
    {"ReadOnlyDirectoryAtTheEntryScreen", [](Stage& s) { read_only_view(s, true); },
     Action::EntryScreen, 70},
    {"ReadOnlyDirectoryWithoutAFileToAddTo", [](Stage& s) { read_only_view(s, false); },
     Action::EntryScreen, 70},
    {"DirectoryInTheFilesPlace", [](Stage& s) { ::mkdir(s.file(occasion_file).c_str(), 0755); },
     Action::Listing, 75},
    {"ReadOnlyModeAtTheEntryScreen",
     [](Stage& s) {
         with_records(s);
         ::chmod(s.file(occasion_file).c_str(), 0444);
         without_override(s);
     },
     Action::EntryScreen, 75},
    {"UnreadableFileAtTheListing",
     [](Stage& s) {
         with_records(s);
         ::chmod(s.file(occasion_file).c_str(), 0);
         without_override(s);
     },
     Action::Listing, 75},
    {"DirectoryClosedToNewFilesWhenDeleting",
     [](Stage& s) {
         s.working_directory = s.base + "/closed";
         ::mkdir(s.working_directory.c_str(), 0700);
         with_records(s);
         ::chmod(s.working_directory.c_str(), 0555);
         without_override(s);
     },
     Action::Deleting, 75},
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ReportsTheErrorOfItsMeaningAndChangesNothing) {
    e2e::TemporaryDirectory directory;
    Stage stage(directory);
    GetParam().prepare(stage);
    if (!stage.skip.empty()) GTEST_SKIP() << stage.skip;
    const auto before = snapshot(stage.working_directory);

    Copy copy(stage.working_directory, stage.launcher);
    run_into_error(copy, GetParam().action, GetParam().error);
    EXPECT_EQ(snapshot(stage.working_directory), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusal, ::testing::ValuesIn(refusal_cases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace tamborix::reliability
