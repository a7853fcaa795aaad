// What all nodes share: the splits, the barrier, the plan search, the life of a plan, and work memory.
#include <atomic>

#include "dft/butterflies/butterflies.h"
#include "dft/nodes/complex_problem.h"
#include "dft/nodes/radices.h"
#include "dft/nodes/teams.h"
#include "standin/team.h"

namespace ryn::test {
namespace {

using namespace dft;

// Tests the parts under the nodes first, then drives each node through commit, compute and free.
// The splits, the barrier and the radix search are called directly, with numbers that can be
// checked by hand. The later tests let taker make a first commit and then call the node's own
// routines on the same descriptor, so the order of commits and releases matters. Memory is refused
// or counted through standin or dft_memory, which outlive a test and must be put back.
template <class Split>
std::vector<Index> share_sizes(Int threads, Split split) {
  std::vector<Index> sizes;
  Index next = 0;
  for (Int thread = 0; thread < threads; ++thread) {
    const Share share = split(threads, thread);
    // Shares must adjoin: each begins where the one before ended, and an empty share does so too.
    EXPECT_EQ(share.begin, next);
    next = share.end;
    sizes.push_back(share.size());
  }
  return sizes;
}

TEST(WorkSplits, FillSharesFirstOrBalanceThem) {
  using Sizes = std::vector<Index>;
  // Chunks hold ceil(10 / 4) = 3 items and the last thread gets what is left. The balanced split
  // below sees 10 = 4 * 2 + 2 and gives the first two threads one more.
  EXPECT_EQ(share_sizes(4, std::bind_front(chunked_share, 10)), (Sizes{3, 3, 3, 1}));
  EXPECT_EQ(share_sizes(6, std::bind_front(chunked_share, 9)), (Sizes{2, 2, 2, 2, 1, 0}));
  EXPECT_EQ(share_sizes(4, std::bind_front(dft_partition_for_thread, 20, 8)), (Sizes{8, 8, 4, 0}));
  EXPECT_EQ(share_sizes(4, std::bind_front(balanced_share, 10)), (Sizes{3, 3, 2, 2}));
  // 33 items are five blocks of at most 8. The threads get 2, 1, 1 and 1 of them, and the last
  // block holds a single item.
  EXPECT_EQ(share_sizes(4, std::bind_front(balanced_blocks, 33, 8)), (Sizes{16, 8, 8, 1}));
}

TEST(Barrier, HoldsConcurrentMembersRoundAfterRound) {
  // Starting at 7 shows that only the change counts. Each of the ten barriers adds 2, one less
  // than the members, to both counters: 7 + 10 * 2 = 27.
  TeamRecord record{7, 7};
  Int lock = 0;
  std::array<Int, 3> rounds{};
  standin::run_team(3, [&](Int member) {
    const Team team{&record, 3, member, &lock};
    for (Int round = 1; round <= 5; ++round) {
      rounds[member] = round;
      // This barrier lets all three writes finish before a member compares. The second keeps a
      // fast member from writing the next round while others still read.
      team.barrier();
      EXPECT_EQ(rounds, (std::array{round, round, round}));
      team.barrier();
    }
  });
  EXPECT_EQ(record.arrival_count, 27);
  EXPECT_EQ(record.release_count, 27);
}

TEST(Radices, ComeFromTheTunedPlansOrTheSearch) {
  for (const Radices plan : {Radices{27},
                             {8, 11},
                             {8, 16},
                             {10, 11, 5},
                             {18, 25, 18},
                             {6, 5},
                             {7, 6},
                             {10, 9},
                             {13, 11, 7},
                             {16, 12, 12},
                             {16, 16, 16},
                             {64, 32, 32}}) {
    EXPECT_EQ(find_radices(plan.length()), plan) << plan.length();
  }
  Int planned = 0;
  for (Int n = -1; n <= 66000; ++n) {
    const auto plan = find_radices(n);
    if (!plan) continue;
    ++planned;
    // The first pass has its own table. The later passes share the twiddle table, and a radix of 1
    // there means no pass.
    EXPECT_TRUE(find_radix(dft_first_pass_table_z, plan->first).forward) << n;
    for (const Int radix : {plan->second, plan->third}) {
      EXPECT_TRUE(radix == 1 || find_radix(dft_twiddle_pass_table_z, radix).forward) << n;
    }
  }
  EXPECT_EQ(planned, 623);
}

struct NodeCase {
  const BackendNode* node;
  Shape shape;
};

/// One for each node, with work memory beyond the stack area where the node has any.
template <class TypeParam>
std::vector<NodeCase> node_cases() {
  std::vector<NodeCase> cases = {
      {NODE_1D(mixed_radix), {{280}, 2, side_by_side(2)}},
      {NODE_1D(len96), {{96}, 4}},
      {NODE_1D(len168), {{168}}},
      {NODE_1D(qpo), {{1009}}},
      {NODE_1D(bluestein), {{12}}},
      {NODE_1D(split), {.lengths = {30}, .count = 3, .in = side_by_side(3), .split = true}},
      {&dft_node_split_md, {.lengths = {3, 4, 5}, .count = 2, .in = {{1, 4, 17}, 90}, .split = true}},
      {NODE_MD(small_square), {{4, 4}}},
      {NODE_MD(small_cube), {{4, 4, 4}}},
      {NODE_MD(2d), {{17, 16}}},
      {NODE_MD(3d), {{9, 9, 126}}},
      {NODE_MD(4d), {{9, 9, 9, 16}}},
  };
  if (is_single<TypeParam>) cases.push_back({&dft_node_2d_codelet_scmd, {{8, 1016}}});
  return cases;
}

template <class R>
class NodeFrame : public ::testing::Test {};
TYPED_TEST_SUITE(NodeFrame, RealTypes);

/// A commit may also succeed when a child passes to a later node.
TYPED_TEST(NodeFrame, RefusedMemoryLeavesNoBlockAndNoRoutines) {
  for (const auto& [node, shape] : node_cases<TypeParam>()) {
    SCOPED_TRACE(::testing::PrintToString(shape.lengths));
    const Problem<TypeParam> problem(shape);
    ASSERT_NE(problem.taker(), nullptr);
    Descriptor& d = *problem;
    // The plan left by taker is released, so that the commits below start from an empty
    // descriptor.
    d.release(&d);
    refuse_each_allocation([&, node = node] {
      if (node->commit(node, &d) != 0) {
        EXPECT_EQ(d.owner, node);
        EXPECT_EQ(d.state, State::uncommitted);
        EXPECT_EQ(d.compute_forward, nullptr);
        EXPECT_TRUE(shape.split || d.plan == nullptr);
      }
      d.release(&d);
    });
    ASSERT_EQ(node->commit(node, &d), 0);
    standin::refuse_all_allocations();
    const Int status = problem.compute(Direction::forward);
    // Success is right exactly when the node asked for no memory while requests were refused.
    EXPECT_EQ(status, standin::stop_refusing() > 0 ? 1 : 0);
  }
}

TYPED_TEST(NodeFrame, FreesOnlyWhatItOwnsAndCommitsAgain) {
  for (const auto& [node, shape] : node_cases<TypeParam>()) {
    const Problem<TypeParam> problem(shape);
    ASSERT_NE(problem.taker(), nullptr);
    ASSERT_EQ(node->commit(node, &*problem), 0);
    const auto blocks = standin::live_blocks();
    ASSERT_EQ(node->commit(node, &*problem), 0);
    EXPECT_EQ(standin::live_blocks(), blocks);

    // The copy has equal contents at another address, so the refusal shows that ownership goes by
    // address.
    const BackendNode stranger = *node;
    EXPECT_EQ(node->free(&stranger, &*problem), 7);
    EXPECT_EQ(problem->state, State::committed);
    EXPECT_EQ(node->free(node, &*problem), 0);
    EXPECT_EQ(problem->state, State::uncommitted);
    EXPECT_TRUE(problem->owner == node && problem->plan == nullptr && problem->compute_backward == nullptr);
  }
}

/// Work buffers come from the caller's cursor while this lives, as they do in arena mode.
class WorkArena {
 public:
  WorkArena() {
    // The cursor is returned but not advanced, so two requests get the same memory, which only a
    // single worker can use.
    dft_memory.aligned_allocate = [](std::size_t, Int, void** cursor) {
      ++requests;
      return *cursor;
    };
    dft_memory.deallocate = [](void*) {};
    requests = 0;
  }

  ~WorkArena() { dft_memory = saved_; }

  static inline std::atomic<int> requests;
  Guarded<std::byte> memory{1 << 17};

 private:
  // Initialised before the constructor's body replaces the services, so it holds those that the
  // destructor must restore.
  MemoryServices saved_ = dft_memory;
};

TYPED_TEST(NodeFrame, ConcurrentWorkersDoNotShareTheCallersArena) {
  for (Shape shape : {Shape{{256}, 17, side_by_side(17)}, Shape{{1009}, 2}}) {
    for (const Int threads : {1, 2}) {
      shape.threads = threads;
      const Problem<TypeParam> problem(shape);
      ASSERT_NE(problem.taker(), nullptr);
      ASSERT_EQ(problem->threads_used, threads);
      // Made after the commit and destroyed before problem, so that the plan is allocated and
      // freed by the ordinary services.
      const WorkArena arena;
      problem.expect_right(Direction::forward, arena.memory.data());
      EXPECT_EQ(arena.requests, threads == 1 ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace ryn::test
