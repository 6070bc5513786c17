// The table behind CronData's parse cache: maps byte strings to values, grows
// without bound and never removes or replaces an entry (only clear() empties it).
// The table owns copies of all keys and values; it has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace cronkit {

// 64-bit hash of the bytes, NUL bytes included; the length takes part, so
// keys that differ only in trailing NULs hash apart.
std::uint64_t hash_bytes(std::string_view bytes) noexcept;

// Zero-filled memory for a slot array, and its release (`bytes` as when it was
// made). Large arrays ask for huge pages where the system offers them: a
// table of millions of entries is probed at random, and small pages would
// cost a page-table walk on almost every probe. Throws std::bad_alloc.
void* allocate_zeroed(std::size_t bytes);
void free_zeroed(void* memory, std::size_t bytes) noexcept;

// Storage for many small records handed out in order from large chunks, so a
// new record costs no heap allocation of its own. Nothing is freed before
// release().
class ByteArena {
 public:
  static constexpr std::size_t kChunkSize = 64 * 1024;

  ByteArena() = default;
  ByteArena(const ByteArena&) = delete;
  ByteArena& operator=(const ByteArena&) = delete;

  // `size` bytes aligned to `align` (a power of two no larger than
  // alignof(std::max_align_t)). Throws std::bad_alloc and changes nothing
  // when no memory is left.
  void* allocate(std::size_t size, std::size_t align);
  void release() noexcept;
  std::size_t chunk_count() const noexcept { return chunks_.size(); }

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

// Open addressing with linear probing over a power-of-two slot array. A slot
// holds the full hash and a pointer to its record in the arena (value, key
// length, key bytes), so probing and growth touch 16-byte slots only and read
// a key only when the hashes agree.
template <typename Value>
class ExpressionCache {
 public:
  // Where a key is, or where it would go: the result of lookup().
  struct Lookup {
    std::uint64_t hash = 0;
    std::size_t slot = 0;           // the key's slot, or the first free one
    const Value* value = nullptr;   // null when the key is absent
  };

  ExpressionCache() = default;
  ExpressionCache(const ExpressionCache&) = delete;
  ExpressionCache& operator=(const ExpressionCache&) = delete;
  ~ExpressionCache() {
    destroy_values();
    release_slots();
  }

  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }

  Lookup lookup(std::string_view key) const noexcept {
    Lookup where;
    where.hash = hash_bytes(key);
    if (capacity_ == 0) return where;
    const std::size_t mask = capacity_ - 1;
    for (std::size_t i = static_cast<std::size_t>(where.hash) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.record == nullptr) {
        where.slot = i;
        return where;
      }
      if (s.hash == where.hash && s.record->length == key.size() &&
          (key.empty() || std::memcmp(s.record->bytes(), key.data(), key.size()) == 0)) {
        where.slot = i;
        where.value = &s.record->value;
        return where;
      }
    }
  }

  const Value* find(std::string_view key) const noexcept { return lookup(key).value; }
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }

  // Adds `key` with a copy of `value` at the place lookup() found for it, with
  // no change to the table in between; `where.value` must be null. Throws
  // std::bad_alloc with no entry added when memory runs out.
  const Value& insert(const Lookup& where, std::string_view key, const Value& value) {
    std::size_t slot = where.slot;
    if ((size_ + 1) * kLoadDenominator > capacity_ * kLoadNumerator) {
      grow();
      slot = free_slot(where.hash);
    }
    Record* record = make_record(key, value);
    slots_[slot] = Slot{where.hash, record};
    ++size_;
    return record->value;
  }

  // Adds `key` unless present; an existing entry keeps its value. Returns the
  // stored value and whether it was added.
  std::pair<const Value*, bool> insert(std::string_view key, const Value& value) {
    const Lookup where = lookup(key);
    if (where.value != nullptr) return {where.value, false};
    return {&insert(where, key, value), true};
  }

  void clear() noexcept {
    destroy_values();
    release_slots();
    capacity_ = 0;
    size_ = 0;
    arena_.release();
  }

 private:
  struct Record {
    Value value;
    std::size_t length;
    // The key's bytes follow the record in the arena.
    const char* bytes() const noexcept { return reinterpret_cast<const char*>(this + 1); }
    char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
  };
  // All bits zero is a free slot, so a zero-filled array is an empty table.
  struct Slot {
    std::uint64_t hash;
    Record* record;  // null: free
  };
  static_assert(std::is_trivial_v<Slot>);
  static_assert(alignof(Record) <= alignof(std::max_align_t), "the arena aligns to max_align_t at most");

  // Grow beyond 5/8 full: short probe runs at a modest slot cost.
  static constexpr std::size_t kLoadNumerator = 5;
  static constexpr std::size_t kLoadDenominator = 8;
  static constexpr std::size_t kFirstCapacity = 64;

  std::size_t free_slot(std::uint64_t hash) const noexcept {
    const std::size_t mask = capacity_ - 1;
    std::size_t i = static_cast<std::size_t>(hash) & mask;
    while (slots_[i].record != nullptr) i = (i + 1) & mask;
    return i;
  }

  // Doubles the slot array; the stored hashes place every entry again without
  // reading a key. On failure the table is as it was.
  void grow() {
    const std::size_t old_capacity = capacity_;
    const std::size_t new_capacity = old_capacity == 0 ? kFirstCapacity : old_capacity * 2;
    if (new_capacity < old_capacity || new_capacity > SIZE_MAX / sizeof(Slot)) throw std::bad_alloc();
    Slot* fresh = static_cast<Slot*>(allocate_zeroed(new_capacity * sizeof(Slot)));
    const std::size_t mask = new_capacity - 1;
    for (std::size_t j = 0; j < old_capacity; ++j) {
      const Slot& s = slots_[j];
      if (s.record == nullptr) continue;
      std::size_t i = static_cast<std::size_t>(s.hash) & mask;
      while (fresh[i].record != nullptr) i = (i + 1) & mask;
      fresh[i] = s;
    }
    release_slots();
    slots_ = fresh;
    capacity_ = new_capacity;
  }

  Record* make_record(std::string_view key, const Value& value) {
    if (key.size() > SIZE_MAX - sizeof(Record)) throw std::bad_alloc();
    void* memory = arena_.allocate(sizeof(Record) + key.size(), alignof(Record));
    // A value whose copy throws leaves only unused arena bytes behind.
    Record* record = ::new (memory) Record{value, key.size()};
    if (!key.empty()) std::memcpy(record->bytes(), key.data(), key.size());
    return record;
  }

  void destroy_values() noexcept {
    if constexpr (!std::is_trivially_destructible_v<Value>) {
      for (std::size_t i = 0; i < capacity_; ++i) {
        if (slots_[i].record != nullptr) slots_[i].record->~Record();
      }
    }
  }

  void release_slots() noexcept {
    if (slots_ != nullptr) free_zeroed(slots_, capacity_ * sizeof(Slot));
    slots_ = nullptr;
  }

  Slot* slots_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  ByteArena arena_;
};

}  // namespace cronkit
