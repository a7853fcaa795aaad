// Creating, configuring, committing and releasing descriptors, with nodes that only record what they are asked.
#include "support/descriptor.h"

#include <atomic>
#include <thread>

#include "support/testing.h"

namespace ryn::test {
namespace {

using namespace dft;

using Shape = std::vector<std::array<Int, 3>>;

// Keeps the length and the two strides of each dimension; the remaining fields are not compared.
Shape shape_of(const DimensionList& list) {
  Shape shape;
  for (const Dimension& d : list) shape.push_back({d.length, d.in_stride, d.out_stride});
  return shape;
}

// The status of each node asked, in the order of asking. It is shared by all the nodes, so a test
// has to clear it before a walk it wants to inspect.
std::vector<Int> answers;
// Counts releases over the whole process; a test sets it to 0 before it counts.
int frees = 0;

// A node whose commit answers with Status. Only status_ok makes it take the descriptor, by setting
// the owner and the state as an accepting node must; with another status the descriptor is
// untouched. Its second function counts a release.
template <Int Status>
constexpr BackendNode answering = {
    [](const BackendNode* node, Descriptor* d) {
      answers.push_back(Status);
      if (Status == status_ok) {
        d->owner = node;
        d->state = State::committed;
      }
      return Status;
    },
    [](const BackendNode*, Descriptor*) {
      ++frees;
      return status_ok;
    },
};

// The null pointer ends the list.
template <Int... Statuses>
constexpr const BackendNode* list_of[] = {&answering<Statuses>..., nullptr};

// Replaces the default list by a single node that accepts, so a commit tests the descriptor's own
// handling and builds no real transform.
template <class T>
OwnedDescriptor accepted(const std::vector<Int>& lengths) {
  auto d = create_descriptor<T>(lengths);
  d->backend_list = list_of<status_ok>;
  return d;
}

TEST(Descriptor, StartsDenseAndUncommitted) {
  const auto d = create_descriptor<float>({4, 5, 6});
  EXPECT_EQ(standin::take_requests()[0], (standin::Request{sizeof(Descriptor), 64}));
  // The first dimension is the densest: each stride is the product of the lengths before it, so 1,
  // 4 and 4 * 5 = 20.
  EXPECT_EQ(shape_of(d->dims), (Shape{{4, 1, 1}, {5, 4, 4}, {6, 20, 20}}));
  EXPECT_EQ(shape_of(d->norm_dims), shape_of(d->dims));
  EXPECT_EQ(d->norm_batch[0], (Dimension{1, 0, 0, 0, 0}));
  EXPECT_STREQ(d->kind_tag, "DFT");
  const std::vector words = {Int(d->state),           Int(d->forward_domain), Int(d->precision),
                             Int(d->complex_storage), Int(d->real_storage),   Int(d->conjugate_even_storage),
                             Int(d->placement),       Int(d->packed_format),  Int(d->workspace),
                             Int(d->ordering),        Int(d->aux_option),     d->user_threads};
  // The settings are compared as plain numbers, so that renumbering an enumeration fails here even
  // if the code stays consistent with itself.
  EXPECT_EQ(words, (std::vector{31, 33, 35, 39, 42, 40, 43, 54, 51, 48, 53, 1}));
  EXPECT_EQ(d->services->cache_size(2), standin::settings().cache_bytes);
}

// Builds the same descriptor twice, once complete and once as a bare node without a list, then
// checks that set_list gives the bare one the very list of the other.
template <class T>
void expect_class(const std::vector<Int>& lengths, void (*set_list)(Descriptor**)) {
  const auto d = create_descriptor<T>(lengths);
  EXPECT_EQ(d->precision, is_single<T> ? Precision::binary32 : Precision::binary64);
  EXPECT_EQ(d->forward_domain, is_complex<T> ? Domain::complex : Domain::real);
  Descriptor* bare = nullptr;
  ASSERT_EQ(ryn_dft_avx_dfti_create_node(&bare, d->precision, d->forward_domain, d->rank, lengths.data(), nullptr), 0);
  const OwnedDescriptor owner(bare);
  // Without a list the commit reports success but accepts nothing, so the state has to be checked
  // as well as the status.
  EXPECT_EQ(commit(*bare), status_ok) << "without a list";
  EXPECT_EQ(bare->state, State::uncommitted);
  set_list(&bare);
  EXPECT_EQ(bare->backend_list, d->backend_list);
}

TEST(Descriptor, Classes) {
  expect_class<ComplexD>({8}, ryn_dft_avx_dfti_set_bkdlist_dc1d);
  expect_class<ComplexD>({8, 2}, ryn_dft_avx_dfti_set_bkdlist_dcmd);
  expect_class<double>({8}, ryn_dft_avx_dfti_set_bkdlist_dr1d);
  expect_class<double>({8, 2}, ryn_dft_avx_dfti_set_bkdlist_drmd);
  expect_class<ComplexF>({8}, ryn_dft_avx_dfti_set_bkdlist_sc1d);
  expect_class<ComplexF>({8, 2}, ryn_dft_avx_dfti_set_bkdlist_scmd);
  expect_class<float>({8}, ryn_dft_avx_dfti_set_bkdlist_sr1d);
  expect_class<float>({8, 2}, ryn_dft_avx_dfti_set_bkdlist_srmd);
}

TEST(Descriptor, RefusedCreationAndCopyLeaveNothing) {
  int created = 0;
  // The action is run with one allocation after another refused. The count of 5 is the number of
  // allocations a creation makes, and created reaches 1 because only the run without a refusal
  // succeeds.
  EXPECT_EQ(refuse_each_allocation([&] { created += create_descriptor<double>({3, 4}) != nullptr; }), 5);
  EXPECT_EQ(created, 1);
  const auto d = create_descriptor<double>({3, 4});
  const int refusals = refuse_each_allocation([&] {
    Descriptor* copy = nullptr;
    const Int status = d->methods->copy(d.get(), &copy);
    // The status and the pointer must agree: a refused copy leaves the pointer null. The destroy
    // call below receives that null too.
    EXPECT_EQ(status, copy == nullptr ? status_no_memory : status_ok);
    d->methods->destroy(copy);
  });
  EXPECT_EQ(refusals, 5);
}

TEST(Descriptor, CopyHasTheSettingsButNotTheCommit) {
  const auto d = accepted<ComplexD>({3, 4});
  set_strides(*d, {7, 2, 10}, {9, 1, 3});
  d->placement = Placement::not_in_place;
  d->backward_scale = 0.5;
  ASSERT_EQ(commit(*d), status_ok);
  Descriptor* copy = nullptr;
  ASSERT_EQ(d->methods->copy(d.get(), &copy), status_ok);
  const OwnedDescriptor owner(copy);
  // A copy starts in state 0, not in the 31 of a newly created descriptor.
  EXPECT_EQ(Int(copy->state), 0);
  EXPECT_EQ(copy->owner, nullptr);
  // The copy has its own array of records, so changing its strides cannot reach the original.
  EXPECT_NE(copy->dims.records, d->dims.records);
  EXPECT_EQ(shape_of(copy->dims), shape_of(d->dims));
  // The first entry of each stride list is an offset, which is where 7 and 9 come from.
  EXPECT_EQ(std::tuple(copy->in_offset, copy->out_offset, copy->placement, copy->backward_scale, copy->backend_list),
            std::tuple(7, 9, Placement::not_in_place, 0.5, d->backend_list));
}

TEST(Descriptor, OnlyStridesAndChangedScalesRelease) {
  const auto owner = accepted<ComplexF>({4, 4});
  Descriptor* const d = owner.get();
  const Methods& methods = *d->methods;
  ASSERT_EQ(commit(*d), status_ok);
  // Reset after the commit, so that only releases caused by the setters below are counted.
  frees = 0;
  set_batch(*d, -5, 16, 17);
  methods.set_batch_aux_a(d, 1);
  methods.set_batch_aux_b(d, 2);
  // A count of zero is refused and leaves the batch alone, whereas the -5 set above is accepted
  // and kept.
  EXPECT_EQ(methods.set_howmany(d, 0), status_bad_value);
  // Setting a scale to the value it already has is no change, so the commit survives.
  EXPECT_EQ(methods.set_scale(d, 1, ScaleSelector::forward), status_ok);
  EXPECT_EQ(methods.set_scale(d, 2, ScaleSelector{6}), status_bad_value);
  EXPECT_EQ(d->batch[0], (Dimension{-5, 16, 17, 1, 2}));
  EXPECT_EQ(d->state, State::committed);

  methods.set_scale(d, 2, ScaleSelector::backward);
  double scale = 0;
  EXPECT_EQ(methods.get_scale(d, &scale, ScaleSelector::backward), status_ok);
  EXPECT_EQ(methods.get_scale(d, &scale, ScaleSelector{3}), status_bad_value);
  // Changing the backward scale from 1 to 2 released the node once and cleared both the state and
  // the owner.
  EXPECT_EQ(std::tuple(scale, frees, d->state, d->owner), std::tuple(2.0, 1, State::uncommitted, nullptr));

  ASSERT_EQ(commit(*d), status_ok);
  set_strides(*d, {0, 1, 8}, {0, 1, 9});
  EXPECT_EQ(frees, 2) << "a second release finds no owner";
}

TEST(Descriptor, NameTag) {
  const auto d = create_descriptor<float>({4});
  // The tag holds 10 characters. Eight are padded with two blanks, twelve are cut to ten, and a
  // count of 0 gives blanks only.
  for (const auto& [count, tag] : {std::pair{8, "abcdefgh  "}, {12, "abcdefghij"}, {0, "          "}}) {
    d->methods->set_name_tag(d.get(), "abcdefghijkl", count, ' ');
    char text[13] = {};
    d->methods->get_name_tag(d.get(), text, 12);
    EXPECT_STREQ(text, tag);
  }
}

TEST(Descriptor, ThreadLimit) {
  const auto d = accepted<double>({4});
  const auto limit = [&] {
    // Starts from -1, so a getter that writes nothing cannot pass for a valid limit.
    Int value = -1;
    d->methods->get_thread_limit(d.get(), &value);
    return value;
  };
  standin::settings().threads = 2;
  EXPECT_EQ(d->methods->set_thread_limit(d.get(), -1), status_bad_value);
  commit(*d);
  EXPECT_EQ(d->threads_used, 2);
  d->methods->set_thread_limit(d.get(), 4);
  commit(*d);
  // The commit uses the 4 threads asked for, but while the descriptor is committed the getter
  // reports the 2 of the settings. After the release it reports 4 again.
  EXPECT_EQ(std::pair(d->threads_used, limit()), std::pair(4, 2));
  d->release(d.get());
  EXPECT_EQ(limit(), 4);
  standin::dft_settings().force_one_thread = true;
  EXPECT_EQ(limit(), 1);
  d->methods->set_thread_limit(d.get(), 3);
  // With one thread forced, the setter stores 1 instead of the 3 it was given, so the request is
  // lost, not just hidden by the getter.
  EXPECT_EQ(d->thread_limit, 1);
}

TEST(Commit, WalksPastDeclinesAndFailures) {
  const auto d = create_descriptor<ComplexD>({8});
  const auto walk = [&](const BackendNode* const* list) {
    answers.clear();
    d->backend_list = list;
    const Int status = commit(*d);
    return std::pair(status, answers);
  };
  // Neither the decline 100 nor the failure 1 ends the walk. The 0 does, so the node answering 7
  // is never asked.
  EXPECT_EQ(walk(list_of<100, 1, 0, 7>), std::pair(0, std::vector{100, 1, 0}));
  // If no node accepts, the end of the list decides: an earlier failure 1 is forgotten, and a
  // final decline comes out as 3. A final failure such as 7 is returned as it is.
  EXPECT_EQ(walk(list_of<1, 100>), std::pair(3, std::vector{1, 100}));
  EXPECT_EQ(walk(list_of<100, 7>), std::pair(7, std::vector{100, 7}));
}

TEST(Commit, NormalisesOnlyComplexLayouts) {
  const auto complex = accepted<ComplexD>({5, 1, 4});
  const auto real = accepted<double>({5, 1, 4});
  for (Descriptor* d : {complex.get(), real.get()}) {
    set_strides(*d, {0, 8, 3, 2}, {0, 1, 5, 9});
    set_batch(*d, 3, 64, 70);
    d->forward_scale = 0.1;
    ASSERT_EQ(commit(*d), status_ok);
    EXPECT_EQ(std::tuple(d->howmany, d->in_distance, d->commit_forward_scale_f), std::tuple(3, 64, 0.1F));
  }
  // The dimension of length 1 is dropped and the others are sorted by stride, 2 before 8. The
  // output strides 1 and 9 and the distance 70 give way to those of the input, as the transform
  // runs in place.
  EXPECT_EQ(shape_of(complex->norm_dims), (Shape{{4, 2, 2}, {5, 8, 8}}));
  EXPECT_EQ(std::tuple(complex->norm_rank, complex->first_length, complex->out_distance), std::tuple(2, 4, 64));
  // A real transform keeps its dimensions, their order and the length 1.
  EXPECT_EQ(shape_of(real->norm_dims), shape_of(real->dims));

  // The first commit cut the normalised list from three records to two. Committing again starts
  // from three, which needs a new array and so meets the refusal.
  standin::refuse_all_allocations();
  EXPECT_EQ(commit(*complex), status_no_memory) << "the shortened list must grow again";
}

TEST(Commit, ChecksTheLayoutOfRealTransformsInPlace) {
  const auto status = [](const std::vector<Int>& in, const std::vector<Int>& out, Int in_distance, Int out_distance) {
    const auto d = accepted<float>({32, 4});
    d->conjugate_even_storage = Storage::complex_complex;
    set_strides(*d, in, out);
    set_batch(*d, 2, in_distance, out_distance);
    return commit(*d);
  };
  // A row of 32 reals becomes 32 / 2 + 1 = 17 complex numbers, which take the room of 34 reals.
  // Offset, row stride and distance on the real side must be twice those on the complex side: 4
  // and 2, 34 and 17, 200 and 100. The next case has the sides exchanged, which is accepted as
  // well.
  EXPECT_EQ(status({4, 1, 34}, {2, 1, 17}, 200, 100), status_ok);
  EXPECT_EQ(status({0, 1, 17}, {0, 1, 34}, 100, 200), status_ok);
  // The three refusals break one relation each: 20 complex numbers do not match 34 reals, the
  // distances are doubled on the wrong side, and the offsets are equal instead of 2 and 1.
  EXPECT_EQ(status({0, 1, 34}, {0, 1, 20}, 200, 100), status_bad_value);
  EXPECT_EQ(status({0, 1, 34}, {0, 1, 17}, 100, 200), status_bad_value);
  EXPECT_EQ(status({2, 1, 34}, {2, 1, 17}, 200, 100), status_bad_value);
  // With a first stride of 2 the commit is accepted, although the offsets, row strides and
  // distances do not correspond.
  EXPECT_EQ(status({2, 2, 70}, {2, 1, 17}, 300, 100), status_ok);
}

/// Data that no address can reach cannot be passed: where the nodes would take the descriptor, it is refused as if its
/// memory could not be had. The largest data that fits still commits, and the nodes' own refusals stand.
TEST(Commit, DataBeyondTheAddressSpaceIsRefused) {
  constexpr bool narrow = sizeof(void*) == 4;
  struct Case {
    const char* type;
    std::vector<Int> lengths;
    Int howmany;
    Int narrow_status;  ///< In a 32-bit address space; in a 64-bit one, 0.
    bool wide = true;   ///< Also run in a 64-bit address space, where the tables of some would take gigabytes.
  };
  // A z point takes 16 bytes, so 2^28 points are the first to need 2^32 bytes; 16383 * 16385 is
  // one point less. The sizes also catch counts kept in 32 bits: 65536 * 65536 would wrap to 0,
  // and 46341 * 46341 just exceeds 2^31 - 1.
  const Case cases[] = {
      {"z", {65536, 65536}, 1, status_no_memory},
      {"z", {46341, 46341}, 1, status_no_memory},
      {"z", {2048, 2048, 2048}, 1, status_no_memory},
      {"z", {1 << 30}, 1, status_no_memory, false},
      {"z", {1 << 28}, 1, status_no_memory, false},  // 2^32 bytes
      {"z", {1 << 26}, 1, status_ok},
      {"z", {16383, 16385}, 1, status_ok},  // 2^32 - 16 bytes
      {"z", {16384, 16384}, 1, status_no_memory},
      {"z", {64}, 1 << 22, status_no_memory},
      {"c", {16384, 16384}, 1, status_ok},
      {"d", {16384, 32768}, 1, status_no_memory},
      {"s", {16384, 32768}, 1, status_ok},
      {"d", {16384, 32767}, 1, status_no_memory, false},  // 2^32 - 2^17 real bytes, more than 2^32 complex ones
      {"d", {1 << 29}, 1, status_bad_value, false},       // No node takes a real line this long.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.type, c.lengths[0], c.lengths.size(), c.howmany));
    if (!narrow && !c.wide) continue;
    const std::string type = c.type;
    const auto d = type == "z"   ? create_descriptor<ComplexD>(c.lengths)
                   : type == "c" ? create_descriptor<ComplexF>(c.lengths)
                   : type == "d" ? create_descriptor<double>(c.lengths)
                                 : create_descriptor<float>(c.lengths);
    ASSERT_NE(d, nullptr);
    // The batch is packed, its distance being the length: 2^22 transforms of 64 points make 2^28
    // points.
    if (c.howmany != 1) set_batch(*d, c.howmany, c.lengths[0], c.lengths[0]);
    const Int status = commit(*d);
    EXPECT_EQ(status, narrow ? c.narrow_status : status_ok);
    if (status != status_ok) {
      // A refused commit must leave neither the committed state nor a compute function behind.
      EXPECT_EQ(d->state, State::uncommitted);
      EXPECT_EQ(d->compute_forward, nullptr);
    }
  }
  // Without nodes to ask, nothing was accepted, and the descriptor is left for the legacy drivers to take or refuse.
  const auto d = create_descriptor<ComplexD>({65536, 65536});
  d->backend_list = nullptr;
  EXPECT_EQ(commit(*d), status_ok);
  EXPECT_EQ(d->state, State::uncommitted);
}

/// Waits for the whole gang, then counts itself in the slot of its gang.
Int meet(TeamRecord* gang, Int, Int index, Int size, Int member, void* counts) {
  const std::atomic_ref arrivals(gang->arrival_count);
  // Returns only when all members of the gang have arrived, so a gang whose members ran one after
  // another would hang here instead of passing.
  for (++arrivals; arrivals < size;) std::this_thread::yield();
  ++std::atomic_ref(static_cast<Int*>(counts)[index]);
  // Only a gang of three or more has a member 2, which lets the test choose which run fails.
  return member == 2 ? status_failed : status_ok;
}

TEST(Services, ConcurrentGangsMeet) {
  const auto d = create_descriptor<float>({4});
  const auto run = [&](GangForm form, Int threads, Int jobs) {
    std::vector<Int> counts(jobs);
    // The data pointer is taken and the jobs are finished before push_back can move the array. The
    // status becomes the last element, after the counts.
    counts.push_back(d->services->gang_parallel_for(form, threads, jobs, meet, counts.data()));
    return counts;
  };
  // Five threads over two jobs make gangs of 3 and 2, and the first one holds the failing member.
  EXPECT_EQ(run(GangForm::one_per_job, 5, 2), (std::vector{3, 2, status_failed}));
  // With fewer threads than jobs, one_per_job still runs each job with a gang of one, while
  // up_to_one_each starts only two gangs and leaves the third job undone.
  EXPECT_EQ(run(GangForm::one_per_job, 2, 3), (std::vector{1, 1, 1, status_ok}));
  EXPECT_EQ(run(GangForm::up_to_one_each, 2, 3), (std::vector{1, 1, 0, status_ok}));
}

}  // namespace
}  // namespace ryn::test
