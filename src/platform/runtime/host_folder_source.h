#pragma once
// A disk source on a host folder, held by a descriptor from the mount on. Every entry is reached
// beneath it one component at a time (openat with O_PATH | O_NOFOLLOW); links are resolved here,
// not by the kernel: an absolute target against the folder's real path, a relative one against
// the link's own folder, at most 40 links for one step. A link that leads outside the folder,
// wherever it stands in a name, finds nothing there (DiskNodeKind::Outside), and nothing outside
// is opened, listed or looked at. A file is opened for reading through its folder's descriptor,
// only once it has been seen to be a regular file, and reads, seeks and sizes go through that
// descriptor from then on; pipes, sockets, devices are never opened for reading.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/runtime/disk_source.h"

namespace platform {

// nullptr when the folder cannot be opened as a folder.
std::unique_ptr<DiskSource> MakeHostFolderSource(const std::filesystem::path& folder);

// The same source with one entry only: the host file `hostName` at the folder's root, so that
// its 8.3 name opens it whatever its siblings reduce to. nullptr as above.
std::unique_ptr<DiskSource> MakeHostFileSource(const std::filesystem::path& folder,
                                               const std::string& hostName);

// A host file opened for reading (a disk image), read through that one descriptor from then on;
// nullptr unless it is a regular file.
std::unique_ptr<DiskFileReader> OpenHostFile(const std::filesystem::path& file);

}  // namespace platform
