// The table's rules on the simulated disk, with no real file system under
// it: what an add and a deletion leave, where the append point is, the
// locks another copy holds, and the errors of misuse.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/run_time_error.h"
#include "simulated_disk.h"
#include "store/file_table.h"
#include "store/lock_wait.h"
#include "store_test_support.h"

namespace tamborix::test {
namespace {

using Files = std::map<std::string, std::string>;

const std::string bob = record_line("BOB", "01/01", "BIRTHDAY");
const std::string new_line = record_line("NEW", "12/31", "ONE");

TEST(TableWithoutDisk, AddsAndDeletesLeaveExactlyTheirBytes) {
    const struct {
        const char* what;
        std::string before;
        // The new record is expected at the first end mark, or at the end when there is none.
        // Marks with nothing behind them disappear, while a mark with bytes behind it moves along
        // with them.
        std::string after_add;
    } cases[] = {
        {"no end mark", ann, ann + new_line},
        {"end marks after the records", ann + "\x1a\x1a", ann + new_line},
        {"bytes hidden behind a mark", ann + "\x1a" + bob, ann + new_line + "\x1a" + bob},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedDisk disk({{"TAMBORIX", c.before}});
        FileTable files(disk, FileTable::standard_block_size);
        files.open_file(1, occasion_file, FileMode::Append);
        files.write_record(1, record("NEW", "12/31", "ONE"));
        files.close_file(1);
        // Comparing the whole map also shows that no other file is left beside TAMBORIX.
        EXPECT_EQ(disk.visible_files(), (Files{{"TAMBORIX", c.after_add}}));

        // Deleting NEW again: what the add found is back, less stale marks.
        delete_records(files, [](const OccasionRecord& r) { return r.name == BasicString("NEW"); });
        // Without a mark this is npos: kept is then the whole file, and the search below finds
        // nothing, so hidden is empty and substr is not called with npos. With two marks at the
        // end hidden is empty too; with BOB behind a mark it is the mark and BOB's line.
        const std::size_t mark = c.before.find('\x1a');
        const std::string kept = c.before.substr(0, mark);
        const std::string hidden = c.before.find_first_not_of('\x1a', mark) == std::string::npos
                                       ? std::string()
                                       : c.before.substr(mark);
        EXPECT_EQ(disk.visible_files(), (Files{{"TAMBORIX", kept + hidden}}));
    }
}

// The other copy holds the file's lock until the table finds it held.
class OtherCopysLock final : public LockWait {
  public:
    // Opens a handle of its own, because the simulated disk sets locks of different handles
    // against each other even within one process.
    OtherCopysLock(SimulatedDisk& disk, LockKind kind) : m_disk(disk) {
        m_handle = disk.open("TAMBORIX", OpenMode::ReadWrite);
        EXPECT_TRUE(disk.try_lock(m_handle, kind));
    }
    // Also gives up a lock that was never waited for, as when two readers share the file. The disk
    // must still exist here.
    ~OtherCopysLock() override { m_disk.close(m_handle); }
    void wait_for_lock() override {
        ++waits;
        // Released at the first wait, so the table's next try can succeed; a lock still held would
        // keep it waiting.
        m_disk.unlock(m_handle);
    }
    int waits = 0;

  private:
    SimulatedDisk& m_disk;
    FileSystem::Handle m_handle;
};

TEST(TableWithoutDisk, EveryChangeAndEveryReaderWaitsForTheOtherCopysLock) {
    const struct {
        const char* what;
        LockKind held;
        std::function<void(FileTable&)> operation;
        // One wait where either side needs the file alone, none where both locks are shared.
        int waits;
    } cases[] = {
        {"a reader under an add", LockKind::Exclusive,
         [](FileTable& f) { f.open_file(1, occasion_file, FileMode::Input); }, 1},
        {"an add under a reader", LockKind::Shared,
         [](FileTable& f) {
             f.open_file(1, occasion_file, FileMode::Append);
             f.write_record(1, record("NEW", "12/31", "ONE"));
         },
         1},
        {"a reader beside a reader", LockKind::Shared,
         [](FileTable& f) { f.open_file(1, occasion_file, FileMode::Input); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedDisk disk({{"TAMBORIX", ann}});
        FileTable files(disk, FileTable::standard_block_size);
        OtherCopysLock other(disk, c.held);
        files.set_lock_wait(other);
        c.operation(files);
        // The count catches both faults: a lock that was ignored gives 0, and needless further
        // waits give more than 1.
        EXPECT_EQ(other.waits, c.waits);
    }
}

TEST(TableWithoutDisk, Misuse) {
    const struct {
        const char* what;
        std::function<void(FileTable&)> operation;
        int number;
    } cases[] = {
        {"a free number", [](FileTable& f) { f.read_record(1); }, error::bad_file_number},
        {"a number taken",
         [](FileTable& f) {
             // The first open succeeds and holds the number; the second must fail although it asks
             // for another mode.
             f.open_file(1, occasion_file, FileMode::Input);
             f.open_file(1, occasion_file, FileMode::Append);
         },
         error::file_already_open},
        {"reading an added-to file",
         [](FileTable& f) {
             // Opening to add succeeds, so the error comes from asking for the end of a file that
             // is not open for reading.
             f.open_file(1, occasion_file, FileMode::Append);
             f.at_end_of_file(1);
         },
         error::bad_file_mode},
        {"an empty name", [](FileTable& f) { f.open_file(1, "", FileMode::Input); },
         error::bad_file_name},
        {"a missing file", [](FileTable& f) { f.open_file(1, "MISSING", FileMode::Input); },
         error::file_not_found},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedDisk disk({{"TAMBORIX", ann}});
        FileTable files(disk, FileTable::standard_block_size);
        EXPECT_EQ(error_of([&] { c.operation(files); }), c.number);
        // Some cases leave number 1 open, so everything is closed before the bytes are compared.
        // The file must be unchanged even where it was opened to add, and the failed open of
        // MISSING must not have made a file.
        files.close_all_files();
        EXPECT_EQ(disk.visible_files(), (Files{{"TAMBORIX", ann}}));
    }
}

}  // namespace
}  // namespace tamborix::test
