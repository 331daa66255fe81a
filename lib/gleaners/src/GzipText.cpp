#include "GzipText.h"

#include <zlib.h>

#include <algorithm>

#include "bedrock/CFile.h"

namespace {

constexpr size_t kInputBlock = 64 * 1024;
// A few KiB of text (a sniff of the start) come out of a few KiB of input: a smaller block
// spares reading, and zeroing, the whole first 64 KiB.
constexpr size_t kSmallLimit = 64 * 1024;
constexpr size_t kSmallInputBlock = 16 * 1024;
constexpr size_t kOutputBlock = 256 * 1024;

// One inflate stream that reads gzip headers (window bits 15 + 16) and ends itself.
class Inflater {
public:
  Inflater() { mOpen = inflateInit2(&mStream, 15 + 16) == Z_OK; }
  ~Inflater() {
    if (mOpen) inflateEnd(&mStream);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool IsOpen() const { return mOpen; }
  z_stream& Stream() { return mStream; }

private:
  z_stream mStream {};
  bool mOpen = false;
};

}  // namespace

bool GzipText::HasSignature(const std::string& start) {
  return start.size() >= 2 && static_cast<unsigned char>(start[0]) == 0x1F &&
         static_cast<unsigned char>(start[1]) == 0x8B;
}

bool GzipText::Read(const CFileSpec& file, int64_t limit, std::string& out, bool& truncated,
                    const std::atomic<bool>& abort) {
  out.clear();
  truncated = false;
  CFile input(file);
  input.OpenForReading();
  std::string in(limit <= int64_t(kSmallLimit) ? kSmallInputBlock : kInputBlock, '\0');
  size_t got = input.Read(in.data(), in.size());
  if (!HasSignature(in.substr(0, std::min<size_t>(got, 2)))) return false;
  Inflater inflater;
  if (!inflater.IsOpen()) return false;
  z_stream& z = inflater.Stream();
  z.next_in = reinterpret_cast<Bytef*>(in.data());
  z.avail_in = uInt(got);
  const size_t wanted = size_t(std::max<int64_t>(0, limit));
  // Refills the input; false at the end of the file.
  auto refill = [&] {
    got = input.Read(in.data(), in.size());
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = uInt(got);
    return got != 0;
  };
  for (;;) {
    if (abort.load()) {
      out.clear();
      return false;
    }
    if (out.size() >= wanted) {
      truncated = true;
      break;
    }
    // The end of the file ends the text (a member cut short keeps its start).
    if (z.avail_in == 0 && !refill()) break;
    const size_t before = out.size();
    const size_t room = std::min(kOutputBlock, wanted - before);
    out.resize(before + room);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    z.avail_out = uInt(room);
    const int status = inflate(&z, Z_NO_FLUSH);
    out.resize(before + (room - z.avail_out));
    if (status == Z_STREAM_END) {
      // Another member may follow; anything else after a member (padding) is not text.
      if (z.avail_in == 0 && !refill()) break;
      if (z.avail_in < 2 || z.next_in[0] != 0x1F || z.next_in[1] != 0x8B) break;
      if (inflateReset(&z) != Z_OK) break;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      break;  // damaged: what came before stays
    }
  }
  return !out.empty();
}
