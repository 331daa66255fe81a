// ReplaceControlChars: the clean-up of texts before they go into results: every C0 control
// but tab, line feed and carriage return, and DEL, becomes a space, in place (the length
// stays). Never throws; safe from any thread on its own text.
#pragma once

#include <string>

void ReplaceControlChars(std::u16string& text);
