/*
 * Gives each constructed QVIndexingProgress its own string vector and deletes it on destruction.
 */
#include "searchcenter/QVTypes.h"

QVIndexingProgress::QVIndexingProgress() : strings(new std::vector<std::string>()) {}

QVIndexingProgress::~QVIndexingProgress() { delete strings; }
