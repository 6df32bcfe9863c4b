// Operating-system failures as the run-time error numbers of their meaning.
#pragma once

namespace tamborix {

enum class FileOperation { OpenExisting, Create, Read, Write, Close, Delete, Rename };

int error_number_for(int errno_value, FileOperation operation);

}  // namespace tamborix
