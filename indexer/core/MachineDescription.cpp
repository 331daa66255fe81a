// The machine description written to the benchmark log at start-up.
#include <cstdint>

#include "core/MachineDescription.h"
#include "core/SimpleSysCtl.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "toolbelt/HierarchicalException.h"

// Each value is asked for separately and its line left out when the call fails, so one unknown
// value does not stop the rest.
void MachineDescription::Write(CLogFile* log, const std::string& indexPath) {
  if (!log) return;
  std::string text;
  if (SimpleSysCtlText("hw.model", text)) log->Log("Machine model: %s\n", text.c_str());
  if (SimpleSysCtlText("machdep.cpu.brand_string", text)) log->Log("CPU: %s\n", text.c_str());
  int32_t count = 0;
  if (SimpleSysCtl("hw.physicalcpu_max", &count, sizeof count)) {
    log->Log("# of physical CPU cores: %d\n", count);
  }
  if (SimpleSysCtl("hw.logicalcpu_max", &count, sizeof count)) {
    log->Log("# of logical CPU cores: %d\n", count);
  }
  // Stays 0 when the machine does not tell it. The two bounds below are then compared with 0, so
  // any bound that is known and not 0 is still logged.
  int64_t frequency = 0;
  if (SimpleSysCtl("hw.cpufrequency", &frequency, sizeof frequency)) {
    log->Log("CPU frequency: %0.2f GHz\n", double(frequency) / 1000000000.0);
  }
  int64_t bound = 0;
  if (SimpleSysCtl("hw.cpufrequency_max", &bound, sizeof bound) && bound != frequency) {
    // Whole GHz and two decimals by integer division, cut and not rounded: 2600000000 gives 2, the
    // remainder 600000000 gives 60, so "2.60". A bound equal to the frequency above is not logged
    // again.
    log->Log("CPU max frequency: %lld.%02lld\n", (long long)(bound / 1000000000),
             (long long)(bound % 1000000000 / 10000000));
  }
  if (SimpleSysCtl("hw.cpufrequency_min", &bound, sizeof bound) && bound != frequency) {
    log->Log("CPU min frequency: %lld.%02lld\n", (long long)(bound / 1000000000),
             (long long)(bound % 1000000000 / 10000000));
  }
  int64_t memory = 0;
  if (SimpleSysCtl("hw.memsize", &memory, sizeof memory)) {
    // Full GiB only: 17179869184 bytes give 16.
    log->Log("RAM: %lld GiB\n", (long long)(memory / 1073741824));
  }
  // The system fills this as raw bytes, so the order and widths of the fields must match its
  // xsw_usage structure.
  struct {
    uint64_t total, available, used;
    uint32_t pageSize, encrypted;
  } swap{};
  if (SimpleSysCtl("vm.swapusage", &swap, sizeof swap)) {
    log->Log("Swap: %lld MiB allocated\n", (long long)(swap.total / 1048576));
    log->Log("Swap: %lld MiB used\n", (long long)(swap.used / 1048576));
  }
  try {
    const CFileSpec::VolumeInfo volume = CFileSpec(indexPath).GetVolumeInfo();
    // The first match wins. A network volume or a disk image is named as such even if a medium
    // kind is known as well.
    const char* medium = volume.isNetwork || !volume.server.empty() ? "network"
                         : !volume.diskImage.empty()                  ? "disk image"
                         : volume.mediumKind == 1                     ? "HDD"
                         : volume.mediumKind == 2                     ? "SSD"
                                                                      : "unknown medium";
    log->Log("Index file's filesystem: %s (%s)\n", volume.fileSystem.c_str(), medium);
  } catch (const HierarchicalException&) {
    // Nothing of the path exists: the volume cannot be described.
  }
}
