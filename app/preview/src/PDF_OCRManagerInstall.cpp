// PDF_OCRManager: the two managers handed to the search windows.
#include "preview/PDF_OCRManager.h"
#include "search/TextRecognitionJobs.h"

namespace {
// Forwards each call to the manager for its job. The manager is looked up on every call and not
// stored, so the first call for a job, even isRunning, creates it.
class ManagedJobs : public TextRecognitionJobs {
public:
  void performOnFiles(Job job, const QStringList& paths) override { manager(job)->performOnFiles(paths); }
  void showProgressWindow(Job job) override { manager(job)->showProgressWindow(); }
  bool isRunning(Job job) const override { return manager(job)->isRunning(); }

private:
  static PDF_OCRManager* manager(Job job) {
    // Any job other than ConvertImages goes to the OCR manager.
    return job == ConvertImages ? PDF_OCRManager::pdf_converterManager() : PDF_OCRManager::pdf_ocrManager();
  }
};
}  // namespace

void PDF_OCRManager::installInSearchWindows() { TextRecognitionJobs::install(std::make_unique<ManagedJobs>()); }
