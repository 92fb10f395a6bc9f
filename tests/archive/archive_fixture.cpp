/*
 * Writes a list of entries to a file in one pass through libarchive: format, filter, options and
 * passphrase first, then a header and data for each entry, then the close. The whole pass runs
 * under a UTF-8 locale of its own, because libarchive converts names from the current locale. A
 * failed setup step skips the entries, but the cleanup still runs.
 */
#include "archive/archive_fixture.h"

#include <locale.h>

namespace fixtures {

ArchiveEntry File(std::string path, std::string bytes) {
  ArchiveEntry entry;
  entry.path = std::move(path);
  entry.bytes = std::move(bytes);
  return entry;
}

int NoFilter(struct archive* a) { return archive_write_add_filter_none(a); }

bool WriteArchive(const std::filesystem::path& path, const ArchiveFormat& format,
                  const std::vector<ArchiveEntry>& entries, const char* passphrase) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  locale_t previous = uselocale(utf8);
  struct archive* a = archive_write_new();
  // The format comes first, because options such as "zip:compression=store" address a format that
  // must already be set.
  bool written =
      format.setFormat(a) == ARCHIVE_OK && format.setFilter(a) == ARCHIVE_OK &&
      (format.options == nullptr || archive_write_set_options(a, format.options) == ARCHIVE_OK);
  if (passphrase != nullptr) archive_write_set_passphrase(a, passphrase);
  written = written && archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const ArchiveEntry& item : entries) {
    if (!written) break;
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.path.c_str());
    archive_entry_set_filetype(entry, item.type);
    archive_entry_set_perm(entry, item.type == AE_IFDIR ? 0755 : 0644);
    // A fixed time, so the entries don't depend on when the tests run.
    archive_entry_set_mtime(entry, 946684800, 0);
    archive_entry_set_nlink(entry, item.linkCount);
    if (item.inode != 0) archive_entry_set_ino(entry, item.inode);
    if (item.type == AE_IFLNK) archive_entry_set_symlink(entry, item.link.c_str());
    if (!item.hardlink.empty()) archive_entry_set_hardlink(entry, item.hardlink.c_str());
    if (item.type == AE_IFREG) archive_entry_set_size(entry, la_int64_t(item.bytes.size()));
    if (item.sparseSize > 0) {
      // Replaces the size set from `bytes`; the sparse map then marks only `bytes` as data.
      archive_entry_set_size(entry, item.sparseSize);
      archive_entry_sparse_add_entry(entry, 0, la_int64_t(item.bytes.size()));
    }
    archive_write_header(a, entry);
    if (!item.bytes.empty()) archive_write_data(a, item.bytes.data(), item.bytes.size());
    archive_entry_free(entry);
  }
  // The close stands before `written`, so it also runs after a failure.
  written = archive_write_close(a) == ARCHIVE_OK && written;
  archive_write_free(a);
  // The caller's locale must be back before the other one is freed.
  uselocale(previous);
  freelocale(utf8);
  return written;
}

}  // namespace fixtures
