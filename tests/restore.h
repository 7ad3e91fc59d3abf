// Saves a variable (or a whole array) and puts it back when the scope ends,
// however a test leaves it: a test may patch tables and globals freely.
#pragma once
#include <cstddef>
#include <utility>

template <typename T>
class Restore {
 public:
  explicit Restore(T& target) : target_(target), saved_(target) {}
  Restore(T& target, T value) : target_(target), saved_(target) { target_ = std::move(value); }
  ~Restore() { target_ = saved_; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& target_;
  T saved_;
};

template <typename T, std::size_t N>
class Restore<T[N]> {
 public:
  explicit Restore(T (&target)[N]) : target_(target) {
    for (std::size_t i = 0; i < N; ++i) saved_[i] = target[i];
  }
  ~Restore() {
    for (std::size_t i = 0; i < N; ++i) target_[i] = saved_[i];
  }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T (&target_)[N];
  T saved_[N];
};
