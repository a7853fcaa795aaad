/*
 * Writes a finished diagnostic text at the end of a log file, which is opened and closed for each
 * report.
 */
#include "pde/report.h"

namespace ryn::pde {

bool Report::log(const char* file_name) const {
  std::FILE* const stream = ryn_serv_fopen(file_name, "a+");
  if (stream == nullptr) return false;
  std::fflush(stream);
  ryn_serv_fprintf_s(stream, "%s", text());
  ryn_serv_fclose(stream);
  return true;
}

}  // namespace ryn::pde
