// The passes of a Poisson solve, one line at a time, on the library's trigonometric transforms.
//
// The commit has halved the equations of the Neumann sides; each pass along an axis doubles its own again. What the
// core's kernels do on a reduced or a non-uniform grid cannot be told from the library, so those passes fail.
#include <algorithm>
#include <utility>
#include <vector>

#include "pde/problem.h"
#include "standin/library.h"
#include "standin/pde.h"

namespace ryn::standin {
namespace {

using namespace pde;

std::function<void(const std::string&, StageBlock&)> replacement;

const bool resets = on_reset([] { replacement = nullptr; });

enum class Pair { dd, dn, nd, nn, pp };

/// The positions [begin, end) of the points of an axis that are solved for.
struct Unknowns {
  Index begin;
  Index end;

  Unknowns(Pair pair, Index n)
      : begin(pair == Pair::dd || pair == Pair::dn), end(n + (pair == Pair::dn || pair == Pair::nn)) {}
};

/// Equations lower * u[i - 1] + diagonal * u[i] + upper * u[i + 1] = value, whose ends join up in a ring.
struct Equation {
  double lower;
  double diagonal;
  double upper;
  double value;
};

/// Eliminates all but the last unknown, which is 0 if the system is singular. Leaves the solution in the values.
void solve_ring(std::vector<Equation>& rows, bool singular) {
  const Index last = std::ssize(rows) - 1;
  if (last < 0) return;
  // Sweeps down and up until u[i] = value[i] - coupling[i] * u[last].
  std::vector<double> coupling(last + 1, -1);
  const Equation closing = std::exchange(rows[last], {0, 1, 0, 0});
  for (Index i = 0; i < last; ++i) {
    const Index previous = i == 0 ? last : i - 1;
    Equation& row = rows[i];
    const double pivot = row.diagonal - row.lower * rows[previous].upper;
    coupling[i] = -row.lower * coupling[previous] / pivot;
    row.value = (row.value - row.lower * rows[previous].value) / pivot;
    row.upper /= pivot;
  }
  for (Index i = last - 1; i >= 0; --i) {
    rows[i].value -= rows[i].upper * rows[i + 1].value;
    coupling[i] -= rows[i].upper * coupling[i + 1];
  }
  const Index previous = std::max<Index>(last - 1, 0);
  const double u = singular ? 0
                            : (closing.value - closing.lower * rows[previous].value - closing.upper * rows[0].value) /
                                  (closing.diagonal - closing.lower * coupling[previous] - closing.upper * coupling[0]);
  for (Index i = 0; i <= last; ++i) rows[i].value -= coupling[i] * u;
}

/// Each pass returns whether it succeeded.
template <class R>
class Passes {
 public:
  explicit Passes(StageBlock& block)
      : block_(block),
        ipar_(*reinterpret_cast<PoissonParameters*>(block.ipar)),
        grid_{block.f.as<R>(), {block.intervals[0], block.intervals[1], block.intervals[2]}} {}

  bool ft_2d(Pair pair) { return transform(0, pair, true, block_.handle); }
  bool inv_ft_2d(Pair pair) { return transform(0, pair, false, block_.handle); }
  bool ft_3d_x(Pair pair) { return transform(0, pair, true, block_.box_handles[0]); }
  bool inv_ft_3d_x(Pair pair) { return transform(0, pair, false, block_.box_handles[0]); }
  bool ft_3d_y(Pair pair) { return transform(1, pair, true, block_.box_handles[1]); }
  bool inv_ft_3d_y(Pair pair) { return transform(1, pair, false, block_.box_handles[1]); }
  bool ft_3d_z(Pair pair) { return transform(2, pair, true, block_.box_handles[0]); }
  bool inv_ft_3d_z(Pair pair) { return transform(2, pair, false, block_.box_handles[0]); }

  bool lu_2d(Pair pair) {
    return solve_lines(1, pair, [&](Index mode) { return block_.eigenvalues.as<R>()[mode]; });
  }

  bool lu_3d(Pair pair) {
    return solve_lines(2, pair, [&](Index mode) {
      return double{block_.box_eigenvalues[0].as<R>()[mode % grid_.points(0)]} +
             block_.box_eigenvalues[1].as<R>()[mode / grid_.points(0)];
    });
  }

  bool lu_nonuniform_3d(Pair) { return false; }

  /// u is zero on the first and the last latitude, except that at a pole its mean over the longitudes is free.
  bool lu_sph_2d(Pair pair) {
    const R* const sines = block_.sines.as<R>();
    const double q = is_single<R> ? block_.q_single : block_.q_double;
    const Index nt = grid_.intervals[1];
    const auto between = [&](Index j) { return j < 0 || j >= nt ? 0 : (double{sines[j]} + sines[j + 1]) / 2; };
    for_each_line(1, [&](std::vector<R>& line, Index mode) {
      const bool with_poles = pair == Pair::pp && mode == 0;
      const Unknowns unknowns(with_poles ? Pair::nn : Pair::dd, nt);
      solve(line, unknowns, false, with_poles && block_.singular != 0, [&](Index j) {
        const double longitude_term = with_poles ? 0 : block_.eigenvalues.as<R>()[mode] / double{sines[j]};
        return Equation{-between(j - 1), between(j - 1) + between(j) + longitude_term + q * sines[j], -between(j),
                        line[j]};
      });
    });
    return true;
  }

 private:
  /// Calls body(copy of the line, its index across the axis), and stores the line back.
  template <class Body>
  void for_each_line(int axis, Body body) const {
    std::vector<R> line(grid_.points(axis));
    const Index step = grid_.stride(axis);
    grid_.for_each_in_layer(axis, 0, [&](R& first, Index index) {
      for (Index i = 0; i < std::ssize(line); ++i) line[i] = (&first)[i * step];
      body(line, index);
      for (Index i = 0; i < std::ssize(line); ++i) (&first)[i * step] = line[i];
    });
  }

  static void double_neumann_ends(Pair pair, std::vector<R>& line) {
    if (pair == Pair::nd || pair == Pair::nn) line.front() *= 2;
    if (pair == Pair::dn || pair == Pair::nn) line.back() *= 2;
  }

  template <class EquationAt>
  static void solve(std::vector<R>& line, Unknowns unknowns, bool ring, bool singular, EquationAt equation_at) {
    std::vector<Equation> rows;
    for (Index i = unknowns.begin; i < unknowns.end; ++i) rows.push_back(equation_at(i));
    if (!ring && !rows.empty()) rows.front().lower = rows.back().upper = 0;
    solve_ring(rows, singular);
    std::ranges::fill(line, 0);
    for (Index i = unknowns.begin; i < unknowns.end; ++i) line[i] = static_cast<R>(rows[i - unknowns.begin].value);
    if (ring) line.back() = line.front();
  }

  template <class Diagonal>
  bool solve_lines(int axis, Pair pair, Diagonal diagonal) const {
    if (block_.reduced_grid != 0) return false;
    const Index n = grid_.intervals[axis];
    const bool ring = pair == Pair::pp;
    for_each_line(axis, [&](std::vector<R>& line, Index mode) {
      // The places that hold no mode are zero, and may have the eigenvalue of the constant.
      if (std::ranges::all_of(line, is_zero<R>)) return;
      double_neumann_ends(pair, line);
      solve(line, Unknowns(pair, n), ring, mode == 0 && block_.singular != 0, [&](Index i) {
        return Equation{i == n ? -2.0 : -1.0, diagonal(mode), i == 0 && !ring ? -2.0 : -1.0, line[i]};
      });
    });
    return true;
  }

  bool transform(int axis, Pair pair, bool forward, Handle handle) const {
    if (block_.reduced_grid != 0 || (pair == Pair::pp && grid_.intervals[axis] % 2 != 0)) return false;
    const int slot = axis % 2;
    bool succeeded = true;
    const auto run = [&](bool second, std::vector<R>& data) {
      const auto routine = forward ? by_precision<R>(RYN_LIBRARY(ryn_pdett_avx_s_forward_trig_transform),
                                                     RYN_LIBRARY(ryn_pdett_avx_d_forward_trig_transform))
                                   : by_precision<R>(RYN_LIBRARY(ryn_pdett_avx_s_backward_trig_transform),
                                                     RYN_LIBRARY(ryn_pdett_avx_d_backward_trig_transform));
      TrigParameters own = (second ? ipar_.second_transforms : ipar_.transforms)[slot].parameters;
      R* const tables = block_.par.as<R>() + (second ? ipar_.second_tables : ipar_.tables)[slot].first - 1;
      Int status = 0;
      if (succeeded) routine(data.data(), &handle, &own.n, tables, &status);
      succeeded &= status == status_ok;
    };

    for_each_line(axis, [&](std::vector<R>& line, Index) {
      if (pair == Pair::pp) return transform_ring(line, forward, run);
      if (forward) double_neumann_ends(pair, line);
      if (forward && pair == Pair::dn) std::ranges::reverse(line);
      run(false, line);
      if (pair != Pair::nn) line.back() = 0;
      if (!forward && pair == Pair::dn) std::ranges::reverse(line);
    });
    return succeeded;
  }

  /// The cosine modes of the even part go to the places 0 to n / 2, and sine mode k of the odd part to n - k.
  template <class Run>
  static void transform_ring(std::vector<R>& line, bool forward, Run run) {
    const Index n = std::ssize(line) - 1;
    const Index half = n / 2;
    std::vector<R> even(line.begin(), line.begin() + half + 1);
    std::vector<R> odd(half + 1);
    for (Index k = 1; k < half; ++k) {
      odd[k] = forward ? (line[k] - line[n - k]) / 2 : line[n - k];
      if (forward) even[k] = (line[k] + line[n - k]) / 2;
    }
    run(false, odd);
    run(true, even);
    std::ranges::copy(even, line.begin());
    for (Index k = 1; k < half; ++k) {
      line[n - k] = forward ? odd[k] : even[k] - odd[k];
      if (!forward) line[k] += odd[k];
    }
    line[n] = forward ? 0 : line[0];
  }

  StageBlock& block_;
  const PoissonParameters& ipar_;
  Grid<R> grid_;
};

template <class R>
void run_pass(const char* name, StageBlock& block, bool (Passes<R>::*pass)(Pair), Pair pair) {
  if (replacement) return replacement(name, block);
  block.status = (Passes<R>(block).*pass)(pair) ? 0 : -1;
}

}  // namespace

void replace_passes(std::function<void(const std::string&, pde::StageBlock&)> pass) { replacement = std::move(pass); }

}  // namespace ryn::standin

namespace ryn::pde {

RYN_CORE void ryn_pdepl_pl_get_max_thread(Int* threads, Int*) { *threads = standin::settings().threads; }

#define KERNEL(letter, pass, pair)                                                                         \
  RYN_CORE void ryn_pdepl_##letter##_##pass##_##pair(StageBlock* block) {                                  \
    standin::run_pass(#letter "_" #pass "_" #pair, *block, &standin::Passes<TypeOfLetter<*#letter>>::pass, \
                      standin::Pair::pair);                                                                \
  }
#define ALL_PAIRS(letter, pass) \
  KERNEL(letter, pass, dd)      \
  KERNEL(letter, pass, dn) KERNEL(letter, pass, nd) KERNEL(letter, pass, nn) KERNEL(letter, pass, pp)
#define BOTH_PRECISIONS(pass) ALL_PAIRS(s, pass) ALL_PAIRS(d, pass)

BOTH_PRECISIONS(ft_2d)
BOTH_PRECISIONS(lu_2d)
BOTH_PRECISIONS(inv_ft_2d)
BOTH_PRECISIONS(ft_3d_x)
BOTH_PRECISIONS(ft_3d_y)
BOTH_PRECISIONS(lu_3d)
BOTH_PRECISIONS(inv_ft_3d_y)
BOTH_PRECISIONS(inv_ft_3d_x)
ALL_PAIRS(s, ft_3d_z)
ALL_PAIRS(s, lu_nonuniform_3d)
ALL_PAIRS(s, inv_ft_3d_z)
KERNEL(s, lu_sph_2d, dd)
KERNEL(s, lu_sph_2d, pp)
KERNEL(d, lu_sph_2d, dd)
KERNEL(d, lu_sph_2d, pp)

}  // namespace ryn::pde
