#pragma once
// ShortString<Capacity>: the run-time's length-prefixed string of at most Capacity (≤ 255)
// characters of code page 437. Operations that would grow it past the capacity cut it there.
//
// Element access with [] counts from 0 as in C++; the run-time operations below (Copy, Pos,
// Delete, Insert) take the run-time's positions, counted from 1.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

template <std::size_t Capacity>
class ShortString {
  static_assert(Capacity >= 1 && Capacity <= 255);

 public:
  static constexpr std::size_t kCapacity = Capacity;

  ShortString() = default;
  // From CP437 bytes; cut at the capacity.
  ShortString(std::string_view bytes) { Assign(bytes); }  // NOLINT: implicit like the run-time's
  ShortString(const char* bytes) : ShortString(std::string_view(bytes)) {}
  ShortString(const std::string& bytes) : ShortString(std::string_view(bytes)) {}  // NOLINT
  template <std::size_t Other>
  ShortString(const ShortString<Other>& other) {  // NOLINT: assignment between capacities cuts
    Assign(other.view());
  }

  void Assign(std::string_view bytes) {
    length_ = static_cast<std::uint8_t>(std::min(bytes.size(), Capacity));
    std::copy_n(bytes.data(), length_, chars_.data());
  }

  std::size_t size() const { return length_; }
  std::size_t Length() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return chars_.data(); }
  char* data() { return chars_.data(); }
  std::string_view view() const { return {chars_.data(), length_}; }
  std::string str() const { return std::string(view()); }

  char operator[](std::size_t index) const { return chars_[index]; }
  char& operator[](std::size_t index) { return chars_[index]; }

  // Sets the length (cut at the capacity); new characters are undefined in the run-time, here 0.
  void SetLength(std::size_t length) {
    std::size_t cut = std::min(length, Capacity);
    for (std::size_t i = length_; i < cut; ++i) chars_[i] = 0;
    length_ = static_cast<std::uint8_t>(cut);
  }

  // Appends, cut at the capacity.
  ShortString& operator+=(std::string_view bytes) {
    std::size_t add = std::min(bytes.size(), Capacity - length_);
    std::copy_n(bytes.data(), add, chars_.data() + length_);
    length_ = static_cast<std::uint8_t>(length_ + add);
    return *this;
  }
  template <std::size_t Other>
  ShortString& operator+=(const ShortString<Other>& other) {
    return *this += other.view();
  }
  ShortString& operator+=(char c) { return *this += std::string_view(&c, 1); }

  // Against CP437 text (a literal, std::string, string_view); between short strings below.
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  std::uint8_t length_ = 0;
  std::array<char, Capacity> chars_{};
};

using String255 = ShortString<255>;

// Comparison of short strings of any capacities, by their characters.
template <std::size_t A, std::size_t B>
bool operator==(const ShortString<A>& a, const ShortString<B>& b) {
  return a.view() == b.view();
}

// Concatenation gives a string of capacity 255, cut there.
template <std::size_t A, std::size_t B>
String255 operator+(const ShortString<A>& a, const ShortString<B>& b) {
  String255 result(a.view());
  result += b.view();
  return result;
}
template <std::size_t A>
String255 operator+(const ShortString<A>& a, std::string_view b) {
  String255 result(a.view());
  result += b;
  return result;
}
template <std::size_t B>
String255 operator+(std::string_view a, const ShortString<B>& b) {
  String255 result(a);
  result += b.view();
  return result;
}

// Copy(s, index, count): up to `count` characters from position `index` (from 1); empty when
// index lies past the end.
template <std::size_t N>
ShortString<N> Copy(const ShortString<N>& s, std::size_t index, std::size_t count) {
  if (index < 1) index = 1;
  if (index > s.size()) return {};
  return ShortString<N>(s.view().substr(index - 1, count));
}

// Pos(sub, s): position (from 1) of the first occurrence of sub in s, 0 when absent.
template <std::size_t N>
std::size_t Pos(std::string_view sub, const ShortString<N>& s) {
  if (sub.empty()) return 0;
  std::size_t at = s.view().find(sub);
  return at == std::string_view::npos ? 0 : at + 1;
}
template <std::size_t M, std::size_t N>
std::size_t Pos(const ShortString<M>& sub, const ShortString<N>& s) {
  return Pos(sub.view(), s);
}
template <std::size_t N>
std::size_t Pos(char c, const ShortString<N>& s) {
  return Pos(std::string_view(&c, 1), s);
}

// Delete(s, index, count): removes up to `count` characters from position `index` (from 1).
template <std::size_t N>
void Delete(ShortString<N>& s, std::size_t index, std::size_t count) {
  if (index < 1 || index > s.size() || count == 0) return;
  std::string text = s.str();
  text.erase(index - 1, count);
  s.Assign(text);
}

// Insert(source, s, index): inserts source before position `index` (from 1; past the end it
// appends), then cuts s at its capacity.
template <std::size_t N>
void Insert(std::string_view source, ShortString<N>& s, std::size_t index) {
  if (index < 1) index = 1;
  std::string text = s.str();
  text.insert(std::min(index - 1, text.size()), source);
  s.Assign(text);
}

template <std::size_t M, std::size_t N>
void Insert(const ShortString<M>& source, ShortString<N>& s, std::size_t index) {
  Insert(source.view(), s, index);
}

// Str(value, width): the number in decimal, right-aligned in `width` columns when it is shorter.
String255 IntToStr(std::int64_t value, int width = 0);

}  // namespace platform
