/*
 * Surrounds a block of bytes with two patterned guards and compares them with the pattern when the
 * block is destroyed. Under AddressSanitizer the guards are also closed to access in between.
 */
#include "support/buffers.h"

#include <gtest/gtest.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size)
#define ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif

#include "common/sizes.h"

namespace ryn::test {
namespace {

constexpr std::size_t guard_size = 128;
constexpr std::size_t boundary = 64;

/// Repeated, a NaN in either precision, but not the poison, which a kernel might copy there.
constexpr unsigned char guard_pattern[] = {0xA5, 0xA5, 0xF5, 0x7F};

bool is_intact(const unsigned char* guard) {
  for (std::size_t i = 0; i < guard_size; ++i) {
    if (guard[i] != guard_pattern[i % 4]) return false;
  }
  return true;
}

}  // namespace

// Aligning skips at most 63 bytes, so the spare 64 leave room for both guards at any offset.
// storage_ must be initialised before data_, which points into it.
GuardedBytes::GuardedBytes(std::size_t size, std::size_t offset)
    : storage_(2 * guard_size + boundary + offset + size, 0xFF),
      data_(align_up(storage_.data() + guard_size, boundary) + offset),
      size_(size) {
  for (unsigned char* guard : {data_ - guard_size, data_ + size_}) {
    for (std::size_t i = 0; i < guard_size; ++i) guard[i] = guard_pattern[i % 4];
    ASAN_POISON_MEMORY_REGION(guard, guard_size);
  }
}

GuardedBytes::~GuardedBytes() {
  // A moved-from object has an empty vector, but its data_ still points at bytes the new owner
  // will check.
  if (storage_.empty()) return;
  // The guards must be opened before is_intact reads them and before the vector frees them.
  ASAN_UNPOISON_MEMORY_REGION(storage_.data(), storage_.size());
  EXPECT_TRUE(is_intact(data_ - guard_size)) << "written before an array of " << size_ << " bytes";
  EXPECT_TRUE(is_intact(data_ + size_)) << "written after an array of " << size_ << " bytes";
}

}  // namespace ryn::test
