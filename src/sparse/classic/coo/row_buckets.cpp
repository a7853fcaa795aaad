// A stable counting sort of the entries of a strict triangle by row.
#include "sparse/classic/coo/row_buckets.h"

#include "sparse/classic/compressed.h"

namespace ryn::classic {
namespace {

Scratch<Int> integers(Index count) { return {std::max<Index>(count, 0), block_alignment}; }

}  // namespace

// Members are initialised in the order of their declaration, so `built_` comes last, and the &&
// chain calls build only once the scratch it writes to was granted.
RowBuckets::RowBuckets(const Variant& v, Index m, const CooPattern& a)
    : diagonal_(v.unit() ? Scratch<Int>() : integers(m)),
      sizes_(integers(m)),
      entries_(integers(a.entries.size())),
      built_((v.unit() || diagonal_) && sizes_ && entries_ && build(v, m, a)) {}

bool RowBuckets::build(const Variant& v, Index m, CooPattern a) {
  const bool lower = v.lower();
  const bool has_diagonal = !v.unit();
  std::fill_n(sizes_.data(), m, 0);
  if (has_diagonal) std::fill_n(diagonal_.data(), m, no_entry);

  const Scratch<Int> pending = integers(a.entries.size());
  if (!pending) return false;
  Index length = 0;
  for (const Index e : a.entries) {
    if (a.rows[e] < a.base || a.row(e) >= m) continue;
    if (lower ? a.columns[e] < a.rows[e] : a.columns[e] > a.rows[e]) {
      ++sizes_[a.row(e)];
      pending[length++] = static_cast<Int>(e);
    } else if (has_diagonal && a.columns[e] == a.rows[e]) {
      // A later duplicate overwrites an earlier one, so the last diagonal entry wins.
      diagonal_[a.row(e)] = static_cast<Int>(e);
    }
  }

  const Scratch<Int> cursors = integers(m);
  if (!cursors) return false;
  // Each cursor starts at the number of entries in earlier rows: sizes 2, 0, 1 give cursors 0, 2,
  // 2.
  std::exclusive_scan(sizes_.data(), sizes_.data() + std::max<Index>(m, 0), cursors.data(), 0);
  for (const Index p : Range{0, length}) {
    const Index place = cursors[a.row(pending[p])]++;
    // Filling from the back reverses both the rows and the entries within them. With those sizes,
    // places 0, 1, 2 become 2, 1, 0, so row 2 comes first.
    entries_[lower ? place : length - 1 - place] = pending[p];
  }
  return true;
}

}  // namespace ryn::classic
