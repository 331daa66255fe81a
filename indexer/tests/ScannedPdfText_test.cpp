// A scanned page made in the test (ImageMagick draws two lines of type into a picture,
// img2pdf wraps it as a PDF page, ocrmypdf with tesseract adds the recognised text layer as
// the application's text recognition does), indexed by a real QVFileIndexer with its
// crawler and extractor: the last word of one line and the first of the next are two words,
// found alone and as a phrase, never as one word.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"

using testsupport::IndexUpdateRun;
using testsupport::TempFolder;

namespace {

bool HasProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command line of the test's own quoted paths; true when it exits with 0.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A PDF page holding the picture of `first` over `second` with the recognised text layer.
bool WriteRecognisedScan(const TempFolder& folder, const std::string& first, const std::string& second,
                         const std::string& pdf) {
  const std::string picture = folder.Join("scan.png"), scanned = folder.Join("scan.pdf");
  return Run("convert -size 1700x560 xc:white -font DejaVu-Serif -pointsize 64 -fill black -annotate +120+200 '" +
             first + "' -annotate +120+340 '" + second + "' -units PixelsPerInch -density 200 '" + picture + "'") &&
         Run("img2pdf --output '" + scanned + "' -- '" + picture + "'") &&
         Run("ocrmypdf --skip-text --output-type pdf --optimize 0 --language eng --jobs 1 --quiet -- '" + scanned +
             "' '" + pdf + "'");
}

}  // namespace

TEST(ScannedPdfText, WordsOfAdjacentRecognisedLinesAreFoundApart) {
  for (const char* tool : {"convert", "img2pdf", "ocrmypdf", "tesseract"})
    ASSERT_TRUE(HasProgram(tool)) << tool << " is not installed";
  testsupport::NewLocationPackage scans("Scans.qvindex");
  const std::string letter = scans.docs + "/letter.pdf";
  ASSERT_TRUE(
      WriteRecognisedScan(scans.folder, "Quillwort grows beside", "the quiet mountain pond", letter));

  IndexUpdateRun run(scans.index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 120)) << run.Log();
  const std::vector<std::string> found{letter}, none;
  struct Query {
    const char* text;
    const std::vector<std::string>& files;
  };
  const Query queries[] = {
      {"quillwort", found},       {"beside", found},
      {"quiet", found},           {"\"beside the\"", found},
      {"\"grows beside the quiet\"", found}, {"besidethe", none},
  };
  for (const Query& q : queries) EXPECT_EQ(run.Search(q.text), q.files) << q.text << "\n" << run.Log();
  EXPECT_EQ(run.Stop(), 0);
}
