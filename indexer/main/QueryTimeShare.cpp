/*
 * Weighs contended command time against half the indexing time in one signed balance, consulted
 * only when both sides wait.
 */
#include "main/QueryTimeShare.h"

#include <algorithm>

bool QueryTimeShare::QueryGoesNext(bool queriesWait, bool indexingWaits) const {
  if (!indexingWaits) return queriesWait;
  if (!queriesWait) return false;
  return mBalance <= 0;
}

void QueryTimeShare::QuerySpent(int64_t micros, bool indexingWaited) {
  if (!indexingWaited || micros <= 0) return;
  mBalance = std::min(mBalance + micros, kMaxDebtMicros);
}

// With half counted, 200 ms of indexing pays for 100 ms of commands.
void QueryTimeShare::IndexingSpent(int64_t micros) {
  if (micros <= 0) return;
  mBalance = std::max(mBalance - micros / 2, -kMaxCreditMicros);
}
