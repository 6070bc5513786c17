#include "expression_cache.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cronkit {

namespace {

// Odd constants with well spread bits.
constexpr std::uint64_t kMix0 = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kMix1 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kMix2 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kMix3 = 0xD6E8FEB86659FD93ULL;

// The 128-bit product folded to 64 bits: every input bit reaches the middle
// of the product, and the fold brings the high half down to the low bits the
// table indexes with.
inline std::uint64_t fold_multiply(std::uint64_t a, std::uint64_t b) noexcept {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  const std::uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32, b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
  const std::uint64_t lo_lo = a_lo * b_lo, hi_lo = a_hi * b_lo, lo_hi = a_lo * b_hi, hi_hi = a_hi * b_hi;
  const std::uint64_t cross = (lo_lo >> 32) + (hi_lo & 0xFFFFFFFFu) + lo_hi;
  const std::uint64_t low = (cross << 32) | (lo_lo & 0xFFFFFFFFu);
  const std::uint64_t high = (hi_lo >> 32) + (cross >> 32) + hi_hi;
  return low ^ high;
#endif
}

inline std::uint64_t load64(const char* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline std::uint64_t load32(const char* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

std::uint64_t hash_bytes(std::string_view bytes) noexcept {
  const char* p = bytes.data();
  const std::size_t length = bytes.size();
  std::size_t left = length;
  std::uint64_t h = kMix0 ^ fold_multiply(static_cast<std::uint64_t>(length) ^ kMix1, kMix2);
  // Whole 16-byte blocks while more than 16 bytes remain; the last 1 to 16
  // bytes are read below, overlapping the previous block where needed.
  while (left > 16) {
    h ^= fold_multiply(load64(p) ^ kMix1, load64(p + 8) ^ kMix2 ^ h);
    p += 16;
    left -= 16;
  }
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (left >= 8) {
    a = load64(p);
    b = load64(p + left - 8);
  } else if (left >= 4) {
    a = load32(p);
    b = load32(p + left - 4);
  } else if (left > 0) {
    const auto byte = [](char c) { return static_cast<std::uint64_t>(static_cast<unsigned char>(c)); };
    a = (byte(p[0]) << 16) | (byte(p[left / 2]) << 8) | byte(p[left - 1]);
  }
  h ^= fold_multiply(a ^ kMix1, b ^ kMix2 ^ h);
  return fold_multiply(h ^ kMix3, static_cast<std::uint64_t>(length) ^ kMix0);
}

#if defined(__linux__)
namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace
#endif

void* allocate_zeroed(std::size_t bytes) {
#if defined(__linux__)
  if (bytes >= kHugePage && bytes % kHugePage == 0) {
    // Map one huge page more than needed and trim both ends, so the array
    // starts on a huge-page boundary. Fresh anonymous pages read as zero.
    const std::size_t span = bytes + kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    const std::size_t head = aligned - start;
    const std::size_t tail = span - head - bytes;
    if (head != 0) ::munmap(raw, head);
    if (tail != 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // a hint only
    return reinterpret_cast<void*>(aligned);
  }
#endif
  void* memory = std::calloc(bytes, 1);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void free_zeroed(void* memory, std::size_t bytes) noexcept {
#if defined(__linux__)
  if (bytes >= kHugePage && bytes % kHugePage == 0) {
    ::munmap(memory, bytes);
    return;
  }
#endif
  std::free(memory);
}

void* ByteArena::allocate(std::size_t size, std::size_t align) {
  const std::size_t misalign = reinterpret_cast<std::uintptr_t>(next_) & (align - 1);
  const std::size_t pad = misalign == 0 ? 0 : align - misalign;
  if (next_ != nullptr && pad <= left_ && size <= left_ - pad) {
    void* out = next_ + pad;
    next_ += pad + size;
    left_ -= pad + size;
    return out;
  }
  // A large record gets a chunk of its own, so the current chunk's free tail
  // stays in use for the small ones.
  const bool own_chunk = size > kChunkSize / 4;
  const std::size_t chunk_size = own_chunk ? size : kChunkSize;
  std::unique_ptr<char[]> chunk(new char[chunk_size == 0 ? 1 : chunk_size]);
  char* start = chunk.get();  // aligned for any fundamental type
  chunks_.push_back(std::move(chunk));
  if (!own_chunk) {
    next_ = start + size;
    left_ = chunk_size - size;
  }
  return start;
}

void ByteArena::release() noexcept {
  chunks_.clear();
  chunks_.shrink_to_fit();
  next_ = nullptr;
  left_ = 0;
}

}  // namespace cronkit
