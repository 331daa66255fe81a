// groupDigits: a number in decimal with "," between groups of three digits.
#pragma once

// Writes `number` with "," between groups of three digits and "-" in front of a negative
// number (-1234 gives "-1,234"; the smallest 64-bit value is handled). `buffer` must hold
// 27 bytes. Returns `buffer`. Stateless, safe for concurrent access.
char* groupDigits(long long number, char* buffer);
