// ParallelSort: a parallel sort for long lists (document IDs at pruning time).
//
// The range is cut into equal chunks of at least kParallelSortMinWork elements, each chunk is
// sorted on a thread of its own, and the sorted chunks are merged by a parallel k-way merge.
// All functions are templates over a random-access iterator `It`, an output pointer `Out`
// and a comparison `Comp`; the indexer uses them on vectors of int32_t with a < b.
//
// Thread rule: every call blocks its caller until its own threads have ended; the threads of
// one call touch disjoint parts of the input and output, so no lock is needed. Two calls on
// disjoint data may run concurrently. Nothing here throws except std::bad_alloc and
// std::system_error (a thread could not start), which propagate unchanged.
//
// The `hardwareThreads` parameter defaults to what the system reports; tests pass a fixed
// number so that the chunk plan does not depend on the machine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

// Below this many elements per thread, starting a thread costs more than it saves.
constexpr std::ptrdiff_t kParallelSortMinWork = 1000;
// A merge whose first two ranges are both shorter than this is worth few threads.
constexpr std::ptrdiff_t kParallelMergeSmallRange = 100000;

template <typename It>
using SortRange = std::pair<It, It>;
template <typename It>
using SortRanges = std::vector<SortRange<It>>;

inline unsigned ParallelSortHardwareThreads() { return std::thread::hardware_concurrency(); }

// t <= 0 asks for one thread per hardware thread; a positive t is capped at the hardware
// count when the system reports one.
inline int ParallelSortThreadCount(int requested, unsigned hardwareThreads) {
  if (requested <= 0) return hardwareThreads == 0 ? 1 : static_cast<int>(hardwareThreads);
  if (hardwareThreads != 0 && static_cast<unsigned>(requested) > hardwareThreads)
    return static_cast<int>(hardwareThreads);
  return requested;
}

// Unstable per-chunk sort (introspective sort).
template <typename It, typename Comp>
void std_sort(It first, It last, Comp comp) {
  std::sort(first, last, comp);
}

// Stable per-chunk sort (merge sort with a temporary buffer).
template <typename It, typename Comp>
void std_stable_sort(It first, It last, Comp comp) {
  std::stable_sort(first, last, comp);
}

// Sequential k-way merge of sorted `ranges` into `out` (room for all elements; must not
// overlap the inputs). Equal elements keep the order of their ranges. Returns the end of
// the output.
template <typename It, typename Out, typename Comp>
Out recursive_multi_merge(const SortRanges<It>& ranges, Out out, Comp comp) {
  const std::size_t k = ranges.size();
  if (k == 0) return out;
  if (k == 1) return std::copy(ranges[0].first, ranges[0].second, out);
  if (k == 2) {
    It a = ranges[0].first, aEnd = ranges[0].second;
    It b = ranges[1].first, bEnd = ranges[1].second;
    while (a != aEnd && b != bEnd) {
      if (comp(*b, *a)) *out++ = *b++;
      else *out++ = *a++;
    }
    out = std::copy(a, aEnd, out);
    return std::copy(b, bEnd, out);
  }
  const SortRanges<It> firstHalf(ranges.begin(), ranges.begin() + k / 2);
  const SortRanges<It> secondHalf(ranges.begin() + k / 2, ranges.end());
  Out mid = recursive_multi_merge(firstHalf, out, comp);
  Out end = recursive_multi_merge(secondHalf, mid, comp);
  // std::inplace_merge is stable and falls back to a buffer-less merge when memory is short.
  std::inplace_merge(out, mid, end, comp);
  return end;
}

namespace parallel_sort_detail {
template <typename It, typename Out, typename Comp>
struct RecursiveMerge {
  Out operator()(const SortRanges<It>& ranges, Out out, Comp comp) const {
    return recursive_multi_merge(ranges, out, comp);
  }
};
}  // namespace parallel_sort_detail

// Parallel k-way merge with the sequential `mergeFn(ranges, out, comp)` run on each job.
// The first range is cut by position; every other range is cut at the lower bound of the
// next job's first element, so equal elements at a cut go to the later job. Returns the
// end of the output.
template <typename MergeFn, typename It, typename Out, typename Comp>
Out parallel_generic_multi_merge(MergeFn mergeFn, const SortRanges<It>& ranges, Out out,
                                 Comp comp, int threads,
                                 unsigned hardwareThreads = ParallelSortHardwareThreads()) {
  const std::size_t k = ranges.size();
  if (k == 0) return out;
  std::ptrdiff_t total = 0;
  for (const auto& r : ranges) total += std::distance(r.first, r.second);
  Out outEnd = out + total;
  if (k < 2) return mergeFn(ranges, out, comp);

  const std::ptrdiff_t p = std::distance(ranges[0].first, ranges[0].second);
  const std::ptrdiff_t q = std::distance(ranges[1].first, ranges[1].second);
  int t = ParallelSortThreadCount(threads, hardwareThreads);
  if (t >= 2 && p < kParallelMergeSmallRange && q < kParallelMergeSmallRange) {
    int before;
    bool stopped = false;
    do {
      before = t;
      if (p / t < kParallelSortMinWork || q / t < kParallelSortMinWork) t /= 2;
      else { stopped = true; break; }
    } while (before > 3);
    if (!stopped) t = 1;
  }
  while (t >= 2 && std::min(p, q) < t) t /= 2;
  if (t < 2) return mergeFn(ranges, out, comp);

  // jobs[j][r] is job j's part of range r.
  std::vector<SortRanges<It>> jobs(t, SortRanges<It>(k));
  const std::ptrdiff_t c = p / t;
  for (int j = 0; j < t; ++j) {
    It b = ranges[0].first + j * c;
    It e = (j == t - 1) ? ranges[0].second : ranges[0].first + (j + 1) * c;
    jobs[j][0] = {b, e};
  }
  for (std::size_t r = 1; r < k; ++r) {
    It from = ranges[r].first;
    for (int j = 0; j < t; ++j) {
      It to = ranges[r].second;
      if (j != t - 1) to = std::lower_bound(from, ranges[r].second, *jobs[j + 1][0].first, comp);
      jobs[j][r] = {from, to};
      from = to;
    }
  }

  std::vector<std::thread> workers;
  workers.reserve(t);
  Out jobOut = out;
  try {
    for (int j = 0; j < t; ++j) {
      workers.emplace_back([&mergeFn, &jobs, j, jobOut, comp] { mergeFn(jobs[j], jobOut, comp); });
      for (const auto& part : jobs[j]) jobOut += std::distance(part.first, part.second);
    }
  } catch (...) {
    for (auto& w : workers) w.join();
    throw;
  }
  for (auto& w : workers) w.join();
  return outEnd;
}

template <typename It, typename Out, typename Comp>
Out parallel_recursive_multi_merge(const SortRanges<It>& ranges, Out out, Comp comp, int threads,
                                   unsigned hardwareThreads = ParallelSortHardwareThreads()) {
  return parallel_generic_multi_merge(parallel_sort_detail::RecursiveMerge<It, Out, Comp>{},
                                      ranges, out, comp, threads, hardwareThreads);
}

// Merges adjacent sorted ranges of one array in place (through one buffer as large as
// the whole span).
template <typename It, typename Comp>
void parallel_inplace_recursive_multi_merge(const SortRanges<It>& ranges, Comp comp, int threads,
                                            unsigned hardwareThreads = ParallelSortHardwareThreads()) {
  if (ranges.size() < 2) return;
  using Value = typename std::iterator_traits<It>::value_type;
  const It spanBegin = ranges.front().first;
  const It spanEnd = ranges.back().second;
  std::vector<Value> buffer(static_cast<std::size_t>(std::distance(spanBegin, spanEnd)));
  parallel_recursive_multi_merge(ranges, buffer.data(), comp, threads, hardwareThreads);
  std::copy(buffer.begin(), buffer.end(), spanBegin);
}

// Sorts [first, last). `mergeFn(ranges, comp, threads)` merges the sorted chunks in place.
template <typename MergeFn, typename It, typename Comp>
void generic_parallel_flexible_sort(MergeFn mergeFn, bool stable, It first, It last, Comp comp,
                                    int threads,
                                    unsigned hardwareThreads = ParallelSortHardwareThreads()) {
  const std::ptrdiff_t n = std::distance(first, last);
  int t = ParallelSortThreadCount(threads, hardwareThreads);
  while (t >= 2 && n / t < kParallelSortMinWork) t /= 2;
  if (t < 2) {
    if (stable) std_stable_sort(first, last, comp);
    else std_sort(first, last, comp);
    return;
  }

  const std::ptrdiff_t chunk = n / t;
  SortRanges<It> chunks;
  chunks.reserve(t);
  for (int i = 0; i < t; ++i)
    chunks.emplace_back(first + i * chunk, i == t - 1 ? last : first + (i + 1) * chunk);

  std::vector<std::thread> workers;
  workers.reserve(t);
  try {
    for (const auto& c : chunks) {
      workers.emplace_back([c, comp, stable] {
        if (stable) std_stable_sort(c.first, c.second, comp);
        else std_sort(c.first, c.second, comp);
      });
    }
  } catch (...) {
    for (auto& w : workers) w.join();
    throw;
  }
  for (auto& w : workers) w.join();
  mergeFn(chunks, comp, t);
}

// The one use in the indexer: ascending document IDs, all hardware threads.
template <typename It>
void ParallelSortAscending(It first, It last) {
  using Value = typename std::iterator_traits<It>::value_type;
  auto less = [](const Value& a, const Value& b) { return a < b; };
  generic_parallel_flexible_sort(
      [](const SortRanges<It>& ranges, decltype(less) comp, int threads) {
        parallel_inplace_recursive_multi_merge(ranges, comp, threads);
      },
      false, first, last, less, 0);
}
