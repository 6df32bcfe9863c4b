// The operating system's failures under the numbers of their meaning.
#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/run_time_error.h"
#include "store/os_error.h"

namespace tamborix {
namespace {

// Checks the mapping from an errno value and the operation that met it to the program's error
// numbers, one row at a time. The operation matters for ENOENT: opening, deleting or renaming
// gives file_not_found, while creating gives path_not_found, since a file about to be made cannot
// itself be the missing one. Several causes may share a number, as ENOSPC, EFBIG and EDQUOT all
// give disk_full. EINVAL and EBADF stand for failures without a closer meaning and give
// system_failure. A failed row does not stop the others, and its errno is printed.
TEST(OsError, EachFailureHasTheNumberOfItsMeaning) {
    using Op = FileOperation;
    const struct {
        int errno_value;
        Op operation;
        int number;
    } cases[] = {
        // A missing file where one must exist, else a missing folder on the way.
        {ENOENT, Op::OpenExisting, error::file_not_found},
        {ENOENT, Op::Delete, error::file_not_found},
        {ENOENT, Op::Rename, error::file_not_found},
        {ENOENT, Op::Create, error::path_not_found},
        {ENOTDIR, Op::OpenExisting, error::path_not_found},
        {ENOSPC, Op::Write, error::disk_full},
        {EFBIG, Op::Write, error::disk_full},
        {EDQUOT, Op::Write, error::disk_full},
        {EROFS, Op::Create, error::write_protected},
        {EACCES, Op::OpenExisting, error::access_denied},
        {EPERM, Op::Delete, error::access_denied},
        {EISDIR, Op::Create, error::access_denied},
        {ELOOP, Op::Create, error::access_denied},
        {EEXIST, Op::Rename, error::file_exists},
        {EXDEV, Op::Rename, error::rename_across_drives},
        {EMFILE, Op::OpenExisting, error::too_many_files},
        {ENFILE, Op::Create, error::too_many_files},
        {ENOMEM, Op::Read, error::out_of_memory},
        {EIO, Op::Read, error::media_error},
        {ENXIO, Op::OpenExisting, error::device_fault},
        {ENAMETOOLONG, Op::Create, error::bad_file_name},
        {EINVAL, Op::Close, error::system_failure},
        {EBADF, Op::Read, error::system_failure},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_number_for(c.errno_value, c.operation), c.number)
            << "errno " << c.errno_value;
}

}  // namespace
}  // namespace tamborix
