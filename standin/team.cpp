#include "standin/team.h"

#include <thread>
#include <vector>

namespace ryn::standin {

void run_team(Int size, const std::function<void(Int)>& member) {
  std::vector<std::thread> others;
  for (Int k = 1; k < size; ++k) others.emplace_back(std::cref(member), k);
  member(0);
  for (std::thread& other : others) other.join();
}

}  // namespace ryn::standin
