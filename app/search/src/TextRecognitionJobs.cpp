/*
 * Keeps the one installed TextRecognitionJobs in a function-local static: install() takes
 * ownership and destroys the previous object, installed() only lends a pointer, null when none is
 * set.
 */
#include "search/TextRecognitionJobs.h"

namespace {
std::unique_ptr<TextRecognitionJobs>& Installed() {
  static std::unique_ptr<TextRecognitionJobs> sJobs;
  return sJobs;
}
}  // namespace

void TextRecognitionJobs::install(std::unique_ptr<TextRecognitionJobs> jobs) { Installed() = std::move(jobs); }

TextRecognitionJobs* TextRecognitionJobs::installed() { return Installed().get(); }
