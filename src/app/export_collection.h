#pragma once
// `diskmag export SOURCE OUT` for a collection: SOURCE a folder without menu.dat that holds disks
// (folders with menu.dat, archives and disk images, in subfolders too). Each disk is exported
// into its own folder of OUT by the one-disk export, in child processes side by side; then OUT
// gets index.html, a shelf of every issue, and collection.json. An OUT holding a previous
// collection.json is brought up to date: only disks whose content changed are exported again,
// and the pages of disks that are gone are removed. `--shard K/N` exports the K-th of N parts
// into OUT and `--merge` makes the index from all parts.

#include <filesystem>

#include "platform/pc/machine.h"

namespace app {

struct CollectionOptions {
  unsigned jobs = 0;               // disks exported side by side; 0: as many as there are cores
  unsigned shard = 0, shards = 0;  // --shard K/N; 0/0: the whole collection
  bool merge = false;              // --merge OUT
};

// True for a folder without menu.dat that holds at least one disk.
bool IsCollectionFolder(const std::filesystem::path& source);

int RunCollectionExport(const std::filesystem::path& source, const std::filesystem::path& out,
                        const platform::MachineConfig& machine, const CollectionOptions& options);

// `diskmag export --merge OUT`: the index and collection.json from the parts in OUT.
int RunCollectionMerge(const std::filesystem::path& out);

}  // namespace app
