// The core's message catalog, text routines, screen and files. The screen is a text that tests can take.
#include "frame/core/text.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <utility>

#include "standin/pde.h"

namespace ryn::standin {
namespace {

std::mutex guard;
std::string screen;
std::string file_folder;

const bool resets = on_reset([] {
  take_screen();
  file_folder.clear();
});

void show(const std::string& text) {
  const std::lock_guard lock(guard);
  screen += text;
}

std::string formatted(const char* format, std::va_list values) {
  std::array<char, 8192> text;
  std::vsnprintf(text.data(), text.size(), format, values);
  return text.data();
}

/// The catalog has two sets of entries for the Poisson solver, and four for the trigonometric transforms.
bool takes_reals(Int entry) {
  const auto among = [](Int number, std::initializer_list<Int> list) { return std::ranges::count(list, number) != 0; };
  if (entry >= 410 && entry <= 565) return among((entry - 410) % 39, {18, 22, 24, 27, 30, 36});
  return among(entry > 202 ? entry - 193 : entry, {54, 59, 64, 69, 74, 162, 167, 185, 194});
}

std::string catalog_text(Int entry, Int count, std::va_list values) {
  std::string text = std::to_string(entry);
  for (Int k = 0; k < count; ++k) {
    text += ':';
    text += takes_reals(entry) ? std::to_string(va_arg(values, double)) : va_arg(values, const char*);
  }
  return text;
}

}  // namespace

std::string take_screen() {
  const std::lock_guard lock(guard);
  return std::exchange(screen, {});
}

void set_file_folder(const std::string& folder) { file_folder = folder + '/'; }

}  // namespace ryn::standin

namespace ryn {

/// Declares `text` as an expression in `values`, the arguments that follow `last`.
#define WITH_VALUES(last, expression)  \
  std::va_list values;                 \
  va_start(values, last);              \
  const std::string text = expression; \
  va_end(values)

RYN_CORE const char* ryn_serv_get_msg(Int entry, Int count, ...) {
  thread_local char kept[1024];
  WITH_VALUES(count, standin::catalog_text(entry, count, values));
  kept[text.copy(kept, sizeof kept - 1)] = 0;
  return kept;
}

RYN_CORE void ryn_serv_print(Int, Int entry, Int count, ...) {
  WITH_VALUES(count, standin::catalog_text(entry, count, values));
  standin::show(text + '\n');
}

RYN_CORE Int ryn_serv_strncpy_s(char* destination, std::size_t room, const char* source, std::size_t most) {
  destination[0] = 0;
  return ryn_serv_strncat_s(destination, room, source, most);
}

RYN_CORE Int ryn_serv_strncat_s(char* destination, std::size_t room, const char* source, std::size_t most) {
  if (std::strlen(destination) + std::min(std::strlen(source), most) >= room) return 1;
  std::strncat(destination, source, most);
  return 0;
}

RYN_CORE Int ryn_serv_sprintf_s(char* destination, std::size_t room, const char* format, ...) {
  WITH_VALUES(format, standin::formatted(format, values));
  return std::snprintf(destination, room, "%s", text.c_str());
}

RYN_CORE Int ryn_serv_printf_s(const char* format, ...) {
  WITH_VALUES(format, standin::formatted(format, values));
  standin::show(text);
  return static_cast<Int>(text.size());
}

RYN_CORE void ryn_serv_format_print(Int, const char* format, Int count, ...) {
  WITH_VALUES(count, standin::formatted(format, values));
  standin::show(text);
}

RYN_CORE std::FILE* ryn_serv_fopen(const char* name, const char* mode) {
  return std::fopen((standin::file_folder + name).c_str(), mode);
}

RYN_CORE Int ryn_serv_fprintf_s(std::FILE* stream, const char* format, ...) {
  WITH_VALUES(format, standin::formatted(format, values));
  return std::fputs(text.c_str(), stream);
}

RYN_CORE Int ryn_serv_fclose(std::FILE* stream) { return std::fclose(stream); }

}  // namespace ryn
