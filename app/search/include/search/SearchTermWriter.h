// SearchTermWriter: one criterion (text, search operator code 0–12, proximity, exact-string
// ignore mask, regular-expression options) written as one term of the query-string syntax
// that the query parser reads; the search tab joins the terms into its highlight string and
// the document preview uses the same terms. No state.
#pragma once

#include <QString>
#include <cstdint>

#include "searchcenter/QVTypes.h"

namespace SearchTermWriter {
// The search operator codes: the engine's own.
using Operator = QVSearchOperator;
using enum QVSearchOperator;
// Codes that may neither start the criteria nor go with "Any Criterion" (3, 5, 8, 9).
inline constexpr uint32_t kForbiddenOperatorMask = 808;

QString formatSearchString(const QString& text, uint32_t queryOperator, uint32_t proximity,
                           uint32_t ignoreMask, uint32_t regexOptions);
}  // namespace SearchTermWriter
