// IndexerFiles: the few whole-file operations of the indexer's own files ("Config", its
// damaged copy, the launcher files), with the replace-by-rename rule: a reader sees either
// the old or the new file, never a part.
//
// Stateless functions; safe for concurrent access (the fault hook is for tests only).
// Failures throw the "file" HierarchicalExceptions of bedrock (bedrock/FileErrors.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace IndexerFiles {

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
// Creates the folder (not its parents) when it is missing.
void CreateFolder(const std::string& path);
// Creates the folder and its missing parents.
void CreateFolders(const std::string& path);
// False when the file cannot be opened or read.
bool ReadWhole(const std::string& path, std::string& contents);
// Deletes `path` when it exists, then creates it empty with mode 0600.
void PrepareTemporaryFile(const std::string& path);
// Writes `contents` into the prepared `tempPath`, flushes it to the disk and renames it onto
// `target`. On failure the temporary file is removed and `target` is untouched.
void WriteAndMove(const std::string& tempPath, const std::string& contents,
                  const std::string& target);
// Writes a copy through a temporary file beside `target`.
void WriteCopy(const std::string& target, const std::string& contents);
// Removes a file; false when it could not be removed.
bool Remove(const std::string& path);
// Names of the entries of a folder, in the order the system gives them.
std::vector<std::string> List(const std::string& folder);

// Takes every permission of group and others from `folder`, everything inside it and every
// folder below it (symbolic links are not followed); returns how many entries were open to
// others. Entries that cannot be changed are passed over.
size_t MakePrivate(const std::string& folder);

// Test hook: makes the next WriteAndMove fail after writing and before the rename.
void FailNextMoveForTest();

}  // namespace IndexerFiles
