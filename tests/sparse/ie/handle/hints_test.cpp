// Hints, their lists, and optimize with the core's analyses.
#include "sparse/ie/handle/handles.h"
#include "standin/sparse_handle.h"

namespace ryn::test {
namespace {

using standin::take_sparse_calls;

std::vector<std::string> routines() {
  std::vector<std::string> names;
  for (const auto& call : take_sparse_calls()) names.push_back(call.routine);
  return names;
}

Int pending_count(const Handle* h) {
  Int count = 0;
  for (const auto* hint = h->pending; hint != nullptr; hint = hint->pending_link) ++count;
  return count;
}

Int analysed_count(const Handle* h, sparse::HintKind kind) {
  Int count = 0;
  for (const auto* hint = h->analysed[static_cast<int>(kind)]; hint != nullptr; hint = hint->analysed_link) ++count;
  return count;
}

enum class Kind { mv, dotmv, mm, sv, sm, symgs, lu };

Int set(Kind kind, Handle* h, Int op, Int type, Int fill, Int diag, Int calls = 5, Int layout = 101, Int columns = 3) {
  switch (kind) {
    case Kind::mv: return ryn_sparse_set_mv_hint_i4_avx(h, op, type, fill, diag, calls);
    case Kind::dotmv: return ryn_sparse_set_dotmv_hint_i4_avx(h, op, type, fill, diag, calls);
    case Kind::mm: return ryn_sparse_set_mm_hint_i4_avx(h, op, type, fill, diag, layout, columns, calls);
    case Kind::sv: return ryn_sparse_set_sv_hint_i4_avx(h, op, type, fill, diag, calls);
    case Kind::sm: return ryn_sparse_set_sm_hint_i4_avx(h, op, type, fill, diag, layout, columns, calls);
    case Kind::symgs: return ryn_sparse_set_symgs_hint_i4_avx(h, op, type, fill, diag, calls);
    default: return ryn_sparse_set_lu_smoother_hint_i4_avx(h, op, type, fill, diag, calls);
  }
}

constexpr Kind all_kinds[] = {Kind::mv, Kind::dotmv, Kind::mm, Kind::sv, Kind::sm, Kind::symgs, Kind::lu};

Grid<double> square(Int n) {
  Random random;
  return random_dense<double>(random, n, n);
}

TEST(Hints, ArgumentsAreCheckedInOrder) {
  const Matrix<double> m(square(4), csr, 0);
  for (const Kind kind : all_kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(set(kind, nullptr, 10, 21, 40, 50), 1);
    EXPECT_EQ(set(kind, m.handle, 9, 21, 40, 50), 3);
    EXPECT_EQ(set(kind, m.handle, 13, 21, 40, 50), 3);
    EXPECT_EQ(set(kind, m.handle, 10, 21, 43, 50), 3);
    EXPECT_EQ(set(kind, m.handle, 10, 24, 99, 52), 3);
    EXPECT_EQ(set(kind, m.handle, 10, 27, 40, 50), 3);
    EXPECT_EQ(set(kind, m.handle, 10, 21, 40, 50, 0), 3);
  }
  EXPECT_EQ(set(Kind::mm, m.handle, 10, 20, 0, 0, 5, 103), 3);
  EXPECT_EQ(set(Kind::mm, m.handle, 10, 20, 0, 0, 5, 101, 0), 3);
  EXPECT_EQ(set(Kind::sm, m.handle, 10, 21, 40, 50, 5, 102, -1), 3);
  // A general triangular solve is refused before the fill mode is looked at.
  EXPECT_EQ(set(Kind::sv, m.handle, 10, 20, 99, 99), 6);
  EXPECT_EQ(set(Kind::sm, m.handle, 10, 21, 40, 50), 6);
  EXPECT_EQ(set(Kind::lu, m.handle, 11, 20, 0, 0), 6);
  EXPECT_EQ(set(Kind::lu, m.handle, 10, 21, 40, 50), 6);
  EXPECT_EQ(pending_count(m.handle), 0);

  Random random;
  const Matrix<double> wide(random_dense<double>(random, 4, 5), csr, 0);
  EXPECT_EQ(set(Kind::sv, wide.handle, 10, 23, 40, 50), 3);
  void* primary = std::exchange(wide.handle->primary, nullptr);
  EXPECT_EQ(set(Kind::sv, wide.handle, 10, 23, 40, 50), 5);
  wide.handle->primary = primary;
}

TEST(Hints, EachFormatHasItsAnalyses) {
  Random random;
  const Matrix<double> c(square(4), csc, 0), b(random_dense<double>(random, 4, 4, 2), bsr, 0, true, 2);
  Int rows[] = {0}, columns[] = {0};
  double value = 1;
  Handle* o = nullptr;
  ASSERT_EQ(ryn_sparse_d_create_coo_i4_avx(&o, 0, 1, 1, 1, rows, columns, &value), 0);
  for (const Kind kind : all_kinds) {
    EXPECT_EQ(set(kind, o, 10, 23, 40, 50), 6);
    EXPECT_EQ(set(kind, c.handle, 10, kind == Kind::lu ? 20 : 23, 40, 50), 6);
  }
  EXPECT_EQ(set(Kind::dotmv, b.handle, 10, 20, 0, 0), 6);
  EXPECT_EQ(set(Kind::symgs, b.handle, 10, 21, 40, 50), 6);
  EXPECT_EQ(set(Kind::sm, b.handle, 10, 23, 40, 50), 0);
  EXPECT_EQ(set(Kind::lu, b.handle, 10, 20, 0, 0), 0);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(o), 0);

  const Matrix<ComplexF> z(random_dense<ComplexF>(random, 3, 3), csr, 0);
  EXPECT_EQ(set(Kind::lu, z.handle, 9, 20, 0, 0), 6);
}

TEST(Hints, AHintRecordsItsArguments) {
  const Matrix<double> m(square(4), csr, 1);
  ASSERT_EQ(set(Kind::mv, m.handle, 11, 20, 0, 0, 7), 0);
  ASSERT_EQ(set(Kind::sm, m.handle, 12, 21, 41, 51, 9, 102, 6), 6);
  ASSERT_EQ(set(Kind::mm, m.handle, 12, 24, 99, 51, 9, 102, 6), 0);
  const sparse::OperationHint& newest = *m.handle->pending;
  EXPECT_EQ(std::tuple(newest.operation, newest.type, newest.fill, newest.diag, newest.expected_calls,
                       newest.dense_layout, newest.dense_columns, newest.accepted, newest.done),
            std::tuple(12, 24, 99, 51, 9, 102, 6, 0, 0));
  EXPECT_EQ(newest.list_head, &m.handle->analysed[static_cast<int>(sparse::HintKind::mm)]);
  const sparse::OperationHint& oldest = *newest.pending_link;
  EXPECT_EQ(std::tuple(oldest.operation, oldest.expected_calls, oldest.dense_layout, oldest.dense_columns),
            std::tuple(11, 7, 0, 0));
  EXPECT_EQ(oldest.list_head, &m.handle->analysed[static_cast<int>(sparse::HintKind::mv)]);
  EXPECT_EQ(oldest.pending_link, nullptr);
}

TEST(Hints, OnlyAnalysedHintsStopTheSameHint) {
  const Matrix<double> m(square(4), csr, 0, false);
  ASSERT_EQ(ryn_sparse_set_memory_hint_i4_avx(m.handle, 80), 0);
  EXPECT_EQ(set(Kind::mv, m.handle, 10, 21, 40, 50), 0);
  EXPECT_EQ(set(Kind::mv, m.handle, 10, 21, 40, 50), 0);
  EXPECT_EQ(pending_count(m.handle), 2);
  EXPECT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  EXPECT_EQ(routines(), (std::vector<std::string>{"optimize_csr_mv", "optimize_csr_mv"}));
  EXPECT_EQ(analysed_count(m.handle, sparse::HintKind::mv), 2);

  EXPECT_EQ(set(Kind::mv, m.handle, 10, 21, 40, 50), 0);
  EXPECT_EQ(pending_count(m.handle), 2);
  // Another diagonal or fill mode is another hint; a general type compares nothing more.
  EXPECT_EQ(set(Kind::mv, m.handle, 10, 21, 40, 51), 0);
  EXPECT_EQ(set(Kind::mv, m.handle, 10, 21, 41, 50), 0);
  EXPECT_EQ(pending_count(m.handle), 4);
  EXPECT_EQ(set(Kind::mm, m.handle, 10, 25, 40, 50, 5, 101, 3), 0);
  EXPECT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  EXPECT_EQ(routines().size(), 3u);
  EXPECT_EQ(set(Kind::mm, m.handle, 10, 25, 40, 51, 9, 102, 8), 0);
  EXPECT_EQ(set(Kind::mm, m.handle, 10, 25, 41, 50, 9, 102, 8), 0);
  EXPECT_EQ(pending_count(m.handle), 6);
}

TEST(Hints, RejectedAnalysesStayPendingAndAreNotRepeated) {
  const Matrix<double> m(square(4), csr, 0);
  standin::sparse_settings().accept = 0;
  EXPECT_EQ(set(Kind::symgs, m.handle, 10, 21, 40, 50), 0);
  EXPECT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  standin::sparse_settings() = {.analysis_status = 3};
  EXPECT_EQ(set(Kind::sv, m.handle, 10, 23, 40, 50), 0);
  EXPECT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  standin::sparse_settings() = {};
  EXPECT_EQ(set(Kind::dotmv, m.handle, 11, 20, 0, 0), 0);
  EXPECT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  EXPECT_EQ(routines(), (std::vector<std::string>{"copy_sparse_matrix", "optimize_csr_symgs", "optimize_csr_trsv",
                                                  "transposeMatrix", "optimize_csr_dotmv"}));
  for (const auto* hint = m.handle->pending; hint != nullptr; hint = hint->pending_link) EXPECT_EQ(hint->done, 1);
  EXPECT_EQ(analysed_count(m.handle, sparse::HintKind::symgs), 0);
  EXPECT_EQ(analysed_count(m.handle, sparse::HintKind::sv), 0);
  EXPECT_EQ(analysed_count(m.handle, sparse::HintKind::dotmv), 1);
}

TEST(Optimize, WithoutHintsItOnlyMarksTheHandle) {
  const Matrix<double> m(square(3), csr, 0, false);
  sparse::OptimisationRecord* record = std::exchange(m.store()->optimisation, nullptr);
  ryn_serv_free(record);
  EXPECT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  EXPECT_EQ(m.handle->state, 4);
  EXPECT_NE(m.store()->optimisation, nullptr);
  EXPECT_TRUE(take_sparse_calls().empty());
  EXPECT_EQ(ryn_sparse_optimize_i4_avx(nullptr), 1);
}

TEST(Optimize, CopiesAndTransposesAsTheMemoryHintAllows) {
  struct Case {
    bool three;
    Int memory;
    std::vector<std::pair<Int, Int>> hints;  ///< Operation and type, oldest first.
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {true, 81, {{11, 20}, {12, 20}}, {"transposeMatrix", "transposeMatrix", "optimize_csr_mv", "optimize_csr_mv"}},
      {true, 81, {{11, 20}, {10, 20}}, {"copy_sparse_matrix", "transposeMatrix", "optimize_csr_mv", "optimize_csr_mv"}},
      {false, 81, {{11, 20}}, {"copy_sparse_matrix", "transposeMatrix", "optimize_csr_mv"}},
      // The newest hint decides for all.
      {true, 81, {{11, 20}, {12, 21}}, {"optimize_csr_mv", "optimize_csr_mv"}},
      {true, 81, {{11, 22}, {12, 20}}, {"transposeMatrix", "transposeMatrix", "optimize_csr_mv", "optimize_csr_mv"}},
      {false, 80, {{11, 20}, {10, 20}}, {"optimize_csr_mv", "optimize_csr_mv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.three, c.memory, c.hints.size()));
    Random random;
    const Matrix<ComplexD> m(random_dense<ComplexD>(random, 3, 3), csr, 1, c.three);
    EXPECT_EQ(ryn_sparse_set_memory_hint_i4_avx(m.handle, c.memory), 0);
    for (const auto& [op, type] : c.hints) EXPECT_EQ(set(Kind::mv, m.handle, op, type, 40, 50), 0);
    EXPECT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
    EXPECT_EQ(routines(), c.calls);
    if (c.calls.size() > 2 && c.calls[1] == "transposeMatrix") {
      EXPECT_NE(m.handle->transposed, nullptr);
    }
  }
  const Matrix<double> m(square(3), csr, 0);
  EXPECT_EQ(ryn_sparse_set_memory_hint_i4_avx(m.handle, 79), 3);
  EXPECT_EQ(ryn_sparse_set_memory_hint_i4_avx(nullptr, 80), 1);
  EXPECT_EQ(m.handle->memory_hint, 81);
}

TEST(Optimize, AttachesRecordsToTheTransposedStoreAndForgetsNoArray) {
  const Matrix<double> m(square(3), bsr, 0);
  EXPECT_EQ(set(Kind::mv, m.handle, 11, 20, 0, 0), 0);
  EXPECT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  ASSERT_NE(m.handle->transposed, nullptr);
  EXPECT_EQ(m.handle->transposed->optimisation, nullptr);
  EXPECT_EQ(ryn_sparse_optimize_i4_avx(m.handle), 0);
  EXPECT_NE(m.handle->transposed->optimisation, nullptr);
}

/// The statuses of the core's routines are not reported, so a refusal there still gives 0.
TEST(Optimize, RefusedMemoryLeavesNoBlock) {
  for (int granted = 0;; ++granted) {
    SCOPED_TRACE(granted);
    const Matrix<double> m(square(3), csr, 0, false);
    EXPECT_EQ(set(Kind::mv, m.handle, 11, 20, 0, 0), 0);
    EXPECT_EQ(set(Kind::sv, m.handle, 10, 23, 40, 50), 0);
    ryn_serv_free(std::exchange(m.store()->optimisation, nullptr));
    standin::refuse_allocations(granted);
    const Int status = ryn_sparse_optimize_i4_avx(m.handle);
    const bool refused = standin::stop_refusing() != 0;
    EXPECT_TRUE(status == 0 || (refused && status == 2)) << status;
    EXPECT_EQ(m.handle->state, granted < 2 ? 0 : 4);
    if (!refused) break;
  }
}

TEST(Optimize, ACooHandleGetsNoRecord) {
  Int rows[] = {0, 1}, columns[] = {1, 0};
  float values[] = {1, 2};
  Handle* h = nullptr;
  ASSERT_EQ(ryn_sparse_s_create_coo_i4_avx(&h, 0, 2, 2, 2, rows, columns, values), 0);
  EXPECT_EQ(ryn_sparse_optimize_i4_avx(h), 0);
  EXPECT_EQ(h->state, 4);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

TEST(QrHint, MakesAStateOfEveryWordThatIsReleased) {
  for (const Int hint : {0, 5}) {
    const Matrix<double> m(square(2), csr, 0);
    standin::settings().watch_memory = true;
    standin::take_requests();
    EXPECT_EQ(ryn_sparse_set_qr_hint_i4_avx(m.handle, hint), 0);
    EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{sizeof(sparse::QrState), 4096}}));
    ASSERT_NE(m.handle->qr, nullptr);
    EXPECT_EQ(m.handle->qr->no_pivoting, hint == 0 ? 1 : 0);
    EXPECT_EQ(m.handle->qr->reserved_0[0], 0);
    m.handle->qr->double_arrays[1] = ryn_serv_malloc(8, 64);
    EXPECT_EQ(ryn_sparse_set_qr_hint_i4_avx(m.handle, 0), 0);
    EXPECT_EQ(m.handle->qr->no_pivoting, 1);
  }
  const Matrix<double> m(square(2), csr, 0);
  standin::refuse_all_allocations();
  EXPECT_EQ(ryn_sparse_set_qr_hint_i4_avx(m.handle, 0), 2);
  standin::stop_refusing();
  EXPECT_EQ(m.handle->qr, nullptr);
  EXPECT_EQ(ryn_sparse_set_qr_hint_i4_avx(nullptr, 0), 1);
}

}  // namespace
}  // namespace ryn::test
