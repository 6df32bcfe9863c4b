// An open file as the reader's byte source, never read past a length: the
// length it had when it was opened, however it has grown since.
#pragma once

#include <algorithm>

#include "store/file_system.h"
#include "store/record_reader.h"

namespace tamborix {

class HandleSource final : public ByteSource {
  public:
    HandleSource(FileSystem& file_system, FileSystem::Handle handle, std::uint64_t limit)
        : m_file_system(file_system), m_handle(handle), m_limit(limit) {}

    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
        if (offset >= m_limit) return 0;
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_limit - offset));
        return m_file_system.read_at(m_handle, offset, buffer, size);
    }

  private:
    FileSystem& m_file_system;
    FileSystem::Handle m_handle;
    std::uint64_t m_limit;
};

}  // namespace tamborix
