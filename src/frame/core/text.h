// The core's message catalog, bounded text routines, screen and files.
#pragma once

#include <cstddef>
#include <cstdio>

#include "frame/core/import.h"

namespace ryn {

/// The text of a catalog entry with `count` values put in, each a text or a double as the entry demands.
RYN_CORE const char* ryn_serv_get_msg(Int entry, Int count, ...);

/// Shows a catalog entry.
RYN_CORE void ryn_serv_print(Int channel, Int entry, Int count, ...);

// These take at most `most` characters, keep within `room`, and return 0 on success.
RYN_CORE Int ryn_serv_strncpy_s(char* destination, std::size_t room, const char* source, std::size_t most);
RYN_CORE Int ryn_serv_strncat_s(char* destination, std::size_t room, const char* source, std::size_t most);

RYN_CORE Int ryn_serv_sprintf_s(char* text, std::size_t room, const char* format, ...);
RYN_CORE Int ryn_serv_printf_s(const char* format, ...);
RYN_CORE void ryn_serv_format_print(Int channel, const char* format, Int count, ...);

// The streams are those of the runtime library that the core and the kernels share.
RYN_CORE std::FILE* ryn_serv_fopen(const char* name, const char* mode);
RYN_CORE Int ryn_serv_fprintf_s(std::FILE* stream, const char* format, ...);
RYN_CORE Int ryn_serv_fclose(std::FILE* stream);

}  // namespace ryn
