/*
 * Opens a zip archive read-only, lists its entry names once, and inflates single entries on
 * request in 64 KiB blocks, checking sizes before and during the inflation. The constructor either
 * leaves an open handle, which the destructor discards, or throws, so Has and Read work on an open
 * archive. Successive Read calls add to one running total, so earlier reads decide how much a
 * later one may still inflate.
 */
#include "ZipPackage.h"

#include <zip.h>

#include <algorithm>

#include "toolbelt/ErrorClasses.h"

namespace {
constexpr size_t kBlock = 64 * 1024;
}  // namespace

ZipPackage::ZipPackage(const std::string& path, const std::atomic<bool>* aborted, Limits limits)
    : mPath(path), mAborted(aborted), mLimits(limits) {
  int error = 0;
  mZip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!mZip)
    throw HierarchicalException(ZipErrors::kClass, ZipErrors::kNotZip, ZipErrors::kDeclared, error,
                                path + ": not a readable zip archive");
  const zip_int64_t count = zip_get_num_entries(mZip, 0);
  for (zip_int64_t i = 0; i < count && i < mLimits.entries; ++i) {
    const char* name = zip_get_name(mZip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    // An entry without a readable name is listed as an empty string, so positions in mNames still
    // match the archive's indexes.
    mNames.emplace_back(name ? name : "");
  }
}

ZipPackage::~ZipPackage() {
  if (mZip) zip_discard(mZip);  // read-only: nothing to write back
}

bool ZipPackage::Has(const std::string& name) const {
  return std::find(mNames.begin(), mNames.end(), name) != mNames.end();
}

bool ZipPackage::Read(const std::string& name, std::string& out) {
  out.clear();
  // The lookup asks the archive, not mNames, so an entry past the Limits::entries cut can be read
  // although Has does not report it.
  const zip_int64_t index = zip_name_locate(mZip, name.c_str(), 0);
  if (index < 0) return false;
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The declared size refuses an obvious bomb before anything is inflated; the count of
  // bytes actually inflated below holds whatever the directory claims.
  if (zip_stat_index(mZip, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
      stat.size > zip_uint64_t(mLimits.partBytes))
    throw HierarchicalException(
        ZipErrors::kClass, ZipErrors::kPartTooLarge, ZipErrors::kDeclared, 0,
        mPath + ": part " + name + " inflates to " + std::to_string(stat.size) + " bytes, over the bound");
  zip_file_t* file = zip_fopen_index(mZip, zip_uint64_t(index), 0);
  if (!file)
    throw HierarchicalException(ZipErrors::kClass, ZipErrors::kPartUnreadable, ZipErrors::kDeclared, 0,
                                mPath + ": part " + name + " cannot be read");
  std::string block(kBlock, '\0');
  for (;;) {
    // Checked before each block, so at most one more block is inflated after the flag is set. The
    // caller sees false and an empty `out`, just as for an entry that does not exist.
    if (mAborted && mAborted->load()) {
      zip_fclose(file);
      out.clear();
      return false;
    }
    const zip_int64_t got = zip_fread(file, block.data(), block.size());
    if (got < 0) {
      zip_fclose(file);
      throw HierarchicalException(ZipErrors::kClass, ZipErrors::kPartUnreadable, ZipErrors::kInflating, 0,
                                  mPath + ": part " + name + " is damaged");
    }
    if (got == 0) break;
    // Tested before the append, so `out` stays within the bound: with 64 MiB, a part of exactly
    // 67108864 bytes passes and one more byte throws.
    if (int64_t(out.size()) + got > mLimits.partBytes) {
      zip_fclose(file);
      throw HierarchicalException(ZipErrors::kClass, ZipErrors::kPartTooLarge, ZipErrors::kInflating, 0,
                                  mPath + ": part " + name + " inflates beyond the bound");
    }
    // The total is not reset between calls, and reading the same part twice counts twice. With the
    // default limits four full parts of 64 MiB reach 256 MiB exactly, and the first block of a
    // fifth throws.
    mTotalRead += got;
    if (mTotalRead > mLimits.totalBytes) {
      zip_fclose(file);
      throw HierarchicalException(ZipErrors::kClass, ZipErrors::kPartsTooLarge, ZipErrors::kInflating, 0,
                                  mPath + ": the parts inflate beyond the bound");
    }
    out.append(block.data(), size_t(got));
  }
  zip_fclose(file);
  return true;
}
