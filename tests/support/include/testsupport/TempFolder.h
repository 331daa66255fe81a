// TempFolder: a fresh folder under the test run's private temporary root, removed
// (recursively) when the object goes. Owned by one test; not thread-safe.
#pragma once

#include <string>

namespace testsupport {

class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return mPath; }
  // Path of `name` inside the folder (no file is made).
  std::string Join(const std::string& name) const { return mPath + "/" + name; }
  // Writes `contents` into the file `name` inside the folder and returns its path.
  std::string WriteFile(const std::string& name, const std::string& contents) const;

private:
  std::string mPath;
};

// The run's private root ($HOME of the test process), made by the test main.
const std::string& TestRoot();

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace testsupport
