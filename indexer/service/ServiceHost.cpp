/*
 * Turns a null engine into an exception, then uses the checked engine to load one document record
 * and unpack it by the index's format version.
 */
#include "service/ServiceHost.h"

#include "lexon/Quorval.h"
#include "toolbelt/ErrorClasses.h"

Quorval& ServiceHost::OpenEngine() {
  Quorval* engine = ServedEngine();
  if (!engine) throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kNotOpen, IndexerErrors::kIndexNeeded);
  return *engine;
}

bool ServiceHost::ReadDocData(int32_t id, std::vector<char>& buffer,
                              IndexerDocData::Fields& fields) {
  Quorval& engine = OpenEngine();
  const int32_t size = engine.GetDocDataSize(id);
  if (size < 0) return false;
  // One zero byte more than the record, so a record of size 0 still yields a non-null buffer.
  buffer.assign(size_t(size) + 1, 0);
  if (!engine.GetDocData(id, buffer.data())) return false;
  IndexerDocData::Extract(ServedIndexMajorVersion(), ServedIndexMinorVersion(), buffer.data(),
                          size, fields);
  return true;
}
