// File-system faults made for one test and undone after it, as root: a tiny
// file system that runs full, a read-only view of a directory, a file that
// cannot be changed. Each reports whether it could be set up, so that a test
// skips itself where it cannot.
#pragma once

#include <string>

namespace tamborix::reliability {

// A tmpfs of its own mounted on an empty directory, with options such as
// "size=64k" or "size=64k,nr_inodes=2".
class TmpfsMount {
  public:
    TmpfsMount(std::string directory, const std::string& options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return m_mounted; }

  private:
    std::string m_directory;
    bool m_mounted = false;
};

// The source directory seen read-only under the target directory.
class ReadOnlyView {
  public:
    ReadOnlyView(const std::string& source, std::string target);
    ~ReadOnlyView();
    ReadOnlyView(const ReadOnlyView&) = delete;
    ReadOnlyView& operator=(const ReadOnlyView&) = delete;
    bool mounted() const { return m_mounted; }

  private:
    std::string m_target;
    bool m_mounted = false;
};

// The file's immutable flag: no write, no rename, no delete, even for root.
class ImmutableFile {
  public:
    explicit ImmutableFile(std::string path);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool set() const { return m_set; }

  private:
    std::string m_path;
    bool m_set = false;
};

// Writes the file until its file system has no block left.
void fill_file_system(const std::string& filler_path);

// The command line that runs a program without the capabilities that let
// root pass over permission bits, so that modes refuse it with EACCES.
inline const char* const without_permission_override[] = {
    "setpriv", "--inh-caps=-dac_override,-dac_read_search",
    "--bounding-set=-dac_override,-dac_read_search"};

}  // namespace tamborix::reliability
