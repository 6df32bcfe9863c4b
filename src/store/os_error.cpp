/*
 * Turns an errno value into a run-time error number with a single switch that keeps no state. The
 * operation decides the result for ENOENT alone; the other values give the same number whatever
 * was being done. Several errno values share a number, so the errno cannot be recovered from the
 * result.
 */
#include "store/os_error.h"

#include <cerrno>

#include "runtime/run_time_error.h"

namespace tamborix {

int error_number_for(int errno_value, FileOperation operation) {
    switch (errno_value) {
        case ENOENT:
            // A missing file where one must exist; otherwise a missing folder.
            return operation == FileOperation::OpenExisting || operation == FileOperation::Delete ||
                           operation == FileOperation::Rename
                       ? error::file_not_found
                       : error::path_not_found;
        // Something used as a folder in the path is not one, so the path is at fault.
        case ENOTDIR:
            return error::path_not_found;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return error::disk_full;
        case EROFS:
            return error::write_protected;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ELOOP:
        case ETXTBSY:
            return error::access_denied;
        case EEXIST:
            return error::file_exists;
        case EXDEV:
            return error::rename_across_drives;
        case EMFILE:
        case ENFILE:
            return error::too_many_files;
        case ENOMEM:
            return error::out_of_memory;
        case EIO:
            return error::media_error;
        case ENXIO:
        case ENODEV:
            return error::device_fault;
        case ENAMETOOLONG:
            return error::bad_file_name;
        // EINVAL and EBADF, for example, end here, so an unlisted value still gets a number.
        default:
            return error::system_failure;
    }
}

}  // namespace tamborix
