// Hand-made PDF files for tests: the object bodies go in, a file with a correct
// cross-reference table comes out, so tests need no PDF writer.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// A PDF of `objects` (numbered from 1; the first is the catalog). `trailerExtra` goes into
// the trailer dictionary after "/Root 1 0 R".
inline std::string PdfOf(const std::vector<std::string>& objects,
                         const std::string& trailerExtra = "") {
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " +
         trailerExtra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace testsupport
