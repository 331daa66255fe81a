// The indexer's allocator settings: jemalloc, which the program links in place of glibc's
// allocator, reads them at its first allocation.
//
// Extractor threads allocate each document's text and words and the shard writers free them,
// while the writers' own buffers come and go batch by batch. glibc's allocator serves that
// pattern with a lock per heap and leaves the holes of every large document resident; jemalloc
// spends about a fifth less of the indexer's time on it and, with freed pages given back at
// once and a few arenas for the many threads, holds about as little.
extern "C" {
const char* malloc_conf = "narenas:4,background_thread:true,dirty_decay_ms:0,muzzy_decay_ms:0";
}
