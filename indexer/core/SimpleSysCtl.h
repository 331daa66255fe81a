// SimpleSysCtl: the machine facts the indexer logs, by their system control names
// ("hw.memsize", "hw.logicalcpu_max", …), answered from the process services' machine facts.
//
// Stateless; safe for concurrent access. A name without a counterpart here answers false,
// and the line that would show it is left out.
#pragma once

#include <cstddef>
#include <string>

// Fills `buffer` with the value of `name` and returns true only when the value has exactly
// `size` bytes: 4-byte counts ("hw.physicalcpu_max", "hw.logicalcpu_max"), 8-byte numbers
// ("hw.memsize", "hw.cpufrequency", "hw.cpufrequency_max", "hw.cpufrequency_min") and the
// 32-byte swap record "vm.swapusage" (total, available, used, page size, encrypted flag).
bool SimpleSysCtl(const char* name, void* buffer, size_t size);

// Text values ("hw.model", "machdep.cpu.brand_string"): true with 1 to 1,024 bytes.
bool SimpleSysCtlText(const char* name, std::string& value);
