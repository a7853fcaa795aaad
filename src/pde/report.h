// The text of a diagnostic, put together from entries of the core's catalog.
#pragma once

#include <array>

#include "frame/core/text.h"

namespace ryn::pde {

/// An integer as the catalog takes it.
class ValueField {
 public:
  ValueField() = default;
  explicit ValueField(Int value) { ryn_serv_sprintf_s(text_.data(), text_.size(), "%i", value); }

  const char* text() const { return text_.data(); }

 private:
  std::array<char, 22> text_{};
};

class Report {
 public:
  explicit Report(const char* opening) { ryn_serv_strncpy_s(text_.data(), text_.size(), opening, text_.size()); }

  /// False if the entry did not fit.
  bool append(const char* entry) { return ryn_serv_strncat_s(text_.data(), text_.size(), entry, longest_entry) == 0; }
  void end_line() { ryn_serv_strncat_s(text_.data(), text_.size(), "\n", 1); }

  const char* text() const { return text_.data(); }

  /// Appends the report to a file. False if that cannot be opened.
  bool log(const char* file_name) const;

 private:
  static constexpr std::size_t longest_entry = 512;

  std::array<char, 4096> text_;
};

}  // namespace ryn::pde
