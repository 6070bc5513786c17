// An ordered set of one cron field's values (all below 64), kept as a bitmask.
// It offers the read operations of an ordered set - ascending iteration, size,
// membership, insert - and copies without allocating.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace cronkit {

template <typename T>
class FieldSet {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;

    constexpr const_iterator() = default;
    constexpr T operator*() const { return static_cast<T>(std::countr_zero(rest_)); }
    constexpr const_iterator& operator++() {
      rest_ &= rest_ - 1;
      return *this;
    }
    constexpr const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend constexpr bool operator==(const_iterator, const_iterator) = default;

   private:
    friend class FieldSet;
    constexpr explicit const_iterator(std::uint64_t rest) : rest_(rest) {}
    std::uint64_t rest_ = 0;
  };
  using iterator = const_iterator;
  using value_type = T;
  using size_type = std::size_t;

  // Values outside [0, 63] cannot be members; inserting one changes nothing.
  constexpr bool insert(T value) {
    const int v = static_cast<int>(value);
    if (v < 0 || v > 63) return false;
    const std::uint64_t bit = std::uint64_t{1} << v;
    const bool added = (bits_ & bit) == 0;
    bits_ |= bit;
    return added;
  }
  constexpr bool contains(T value) const { return contains_value(static_cast<int>(value)); }
  constexpr size_type count(T value) const { return contains(value) ? 1 : 0; }
  constexpr size_type size() const { return static_cast<size_type>(std::popcount(bits_)); }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr void clear() { bits_ = 0; }
  constexpr const_iterator begin() const { return const_iterator(bits_); }
  constexpr const_iterator end() const { return const_iterator(0); }

  constexpr bool contains_value(int v) const {
    return v >= 0 && v <= 63 && ((bits_ >> v) & 1u) != 0;
  }
  constexpr std::uint64_t bits() const { return bits_; }

  friend constexpr bool operator==(const FieldSet&, const FieldSet&) = default;

 private:
  std::uint64_t bits_ = 0;
};

}  // namespace cronkit
