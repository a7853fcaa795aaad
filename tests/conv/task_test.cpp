// Creating, editing, copying and deleting tasks, and the core's routines of the same names.
#include <gtest/gtest.h>

#include <cstring>

#include "conv/problem.h"
#include "frame/core/services.h"
#include "standin/control.h"

namespace ryn::test {
namespace {

// Follows a task through its life: creation, edits, copies, execution as far as it changes the
// task, and deletion. The tests look straight into the fields to see that values are stored in the
// task's own arrays, that refused calls leave handles and fields alone, and that a failed
// execution blocks what follows. The shapes and strides here have nine entries, two more than a
// task's arrays hold, so that ranks beyond seven can be tried. Attachments are set by hand with
// callbacks whose results the tests choose, and the last test repeats the main calls through the
// mixed-case routines.
const std::vector<Int> xshape = {4, 5, 6, 1, 1, 1, 1, 2, 3};
const std::vector<Int> yshape = {7, 8, 9, 1, 1, 1, 1, 4, 5};
// Each entry is the full length for the shapes above it, such as 4 + 7 - 1 = 10. The last two
// entries differ from the ones before, so copying too many would show.
const std::vector<Int> zshape = {10, 12, 14, 1, 1, 1, 1, 5, 7};
// Dense strides for xshape: 4, 4 * 5 = 20, 20 * 6 = 120, and 240 after the extent 2.
const std::vector<Int> xstride = {1, 4, 20, 120, 120, 120, 120, 120, 240};

// Uses the extended creation routine for both kinds of task; with null strides and x it leaves
// those fields null. The 77 is a marker that must reappear in kept_argument.
ConvTask* new_task(Int rank = 3, const Int* strides = nullptr, const void* x = nullptr) {
  ConvTask* task = nullptr;
  EXPECT_EQ(ryn_conv_avx_newtaskx(&task, conv_job_correlation, 77, 0, 0, conv_precision_single, rank, xshape.data(),
                                  yshape.data(), zshape.data(), x, strides),
            conv_status_ok);
  return task;
}

std::vector<Int> entries(const Int* array, Int count) { return {array, array + count}; }

/// Marks a task as failed, as an execution without z does.
void fail(ConvTask* task) {
  const double x = 1;
  ASSERT_EQ(ryn_conv_avx_exec(task, &x, nullptr, &x, nullptr, nullptr, nullptr), conv_status_null_z);
}

TEST(Task, CreationStoresTheProblem) {
  standin::settings().watch_memory = true;
  const double x = 1;
  ConvTask* task = new_task(3, xstride.data(), &x);
  // A single request means that the task holds its shape and stride arrays itself and needs no
  // second block.
  EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{sizeof(ConvTask), 4096}}));
  EXPECT_EQ(task->status, 0);
  EXPECT_EQ(task->job, conv_job_correlation);
  EXPECT_EQ(task->kept_argument, 77);
  EXPECT_EQ(task->data_precision, conv_precision_single);
  // The internal precision starts out equal to the data precision; only a later edit makes them
  // differ.
  EXPECT_EQ(task->internal_precision, conv_precision_single);
  EXPECT_EQ(task->kept_edit_value, 0);
  EXPECT_EQ(task->start, nullptr);
  EXPECT_EQ(task->decimation, nullptr);
  EXPECT_EQ(task->executed, 0);
  EXPECT_EQ(task->attachment, nullptr);
  EXPECT_EQ(task->x, &x);
  // The pointer must lead to the task's own array, not to the caller's, which may be gone by the
  // time of execution.
  EXPECT_EQ(task->xshape, task->xshape_array);
  EXPECT_EQ(entries(task->xshape, 3), (std::vector<Int>{4, 5, 6}));
  EXPECT_EQ(entries(task->zshape, 3), (std::vector<Int>{10, 12, 14}));
  EXPECT_EQ(task->xstride, task->xstride_array);
  EXPECT_EQ(entries(task->xstride, 3), (std::vector<Int>{1, 4, 20}));
  EXPECT_EQ(ryn_conv_avx_deletetask(&task), conv_status_ok);
  // Deletion clears the caller's handle, so a second deletion through it does no harm.
  EXPECT_EQ(task, nullptr);

  task = new_task();
  EXPECT_EQ(task->xstride, nullptr);
  EXPECT_EQ(task->x, nullptr);
  ryn_conv_avx_deletetask(&task);
}

TEST(Task, CreationRefusals) {
  // The variable's own address serves as a value that no successful creation would store, so the
  // check at the end shows whether a refused call wrote the handle.
  ConvTask* task = reinterpret_cast<ConvTask*>(&task);
  const Int* s = xshape.data();
  EXPECT_EQ(ryn_conv_avx_newtask(nullptr, 1, 0, 0, 0, 0, 1, s, s, s), conv_status_null_pointer);
  EXPECT_EQ(ryn_conv_avx_newtask(&task, 1, 0, 0, 0, 0, 1, nullptr, s, s), conv_status_null_pointer);
  EXPECT_EQ(ryn_conv_avx_newtask(&task, 1, 0, 0, 0, 0, 1, s, nullptr, s), conv_status_null_pointer);
  EXPECT_EQ(ryn_conv_avx_newtaskx(&task, 1, 0, 0, 0, 0, 1, s, s, nullptr, nullptr, nullptr), conv_status_null_pointer);
  standin::refuse_all_allocations();
  EXPECT_EQ(ryn_conv_avx_newtask(&task, 1, 0, 0, 0, 0, 1, s, s, s), conv_status_no_memory);
  // Refusal has to end before the test goes on, or unrelated allocations would fail too.
  standin::stop_refusing();
  EXPECT_EQ(task, reinterpret_cast<ConvTask*>(&task));
}

/// A rank beyond the arrays is kept, fills seven entries of each, and is refused by execution.
TEST(Task, RanksBeyondSevenStayInTheirArrays) {
  // Fresh blocks are all ones, so that what lies past an array shows whether it was written.
  standin::settings().watch_memory = true;
  ConvTask* bare = new_task(9);
  // Without strides the array keeps the fill of the fresh block, all bits one, which reads as -1.
  // This confirms the fill that the checks below depend on.
  EXPECT_EQ(bare->xstride_array[0], -1);
  ryn_conv_avx_deletetask(&bare);
  ConvTask* task = new_task(9, xstride.data());
  EXPECT_EQ(task->rank, 9);
  EXPECT_EQ(entries(task->xshape, 7), entries(xshape.data(), 7));
  EXPECT_EQ(entries(task->yshape, 7), entries(yshape.data(), 7));
  EXPECT_EQ(entries(task->xstride, 7), entries(xstride.data(), 7));
  // Still the fill: nine strides were offered, and the eighth must not be stored past the seven.
  EXPECT_EQ(task->reserved_e[0], -1);
  const std::vector<Int> start = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_start, start.data()), conv_status_ok);
  EXPECT_EQ(entries(task->start, 7), entries(start.data(), 7));
  // The edit offers nine start values; the array for decimation must not receive the surplus.
  EXPECT_EQ(task->decimation_array[0], -1);
  ConvTask* copy = nullptr;
  // The copy must bound its loops in the same way, since the stored rank is still 9.
  EXPECT_EQ(ryn_conv_avx_copytask(&copy, task), conv_status_ok);
  EXPECT_EQ(entries(copy->yshape, 7), entries(yshape.data(), 7));
  std::vector<double> data(64, 1);
  EXPECT_EQ(ryn_conv_avx_exec(copy, data.data(), nullptr, data.data(), nullptr, data.data(), nullptr),
            conv_status_bad_rank);
  // The status is recorded in the task that was executed, here the copy; the original is not
  // touched by it.
  EXPECT_EQ(copy->status, conv_status_bad_rank);
  // Zero, negative and just too large ranks are accepted at creation, which new_task checks, and
  // refused only by execution.
  for (const Int rank : {0, -1, 8}) {
    ConvTask* other = new_task(rank);
    EXPECT_EQ(ryn_conv_avx_exec(other, data.data(), nullptr, data.data(), nullptr, data.data(), nullptr),
              conv_status_bad_rank);
    ryn_conv_avx_deletetask(&other);
  }
  ryn_conv_avx_deletetask(&copy);
  ryn_conv_avx_deletetask(&task);
}

TEST(Task, EditsChangeWhatTheirIdsName) {
  standin::settings().watch_memory = true;
  ConvTask* task = new_task();
  // The fourth value, 99, must not be taken when three start values are read from the front, but
  // is the third one when decimation is read from the second place.
  std::vector<Int> value = {3, -2, 5, 99};
  EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_method, value.data()), conv_status_ok);
  EXPECT_EQ(task->method, 3);
  EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_kept_value, value.data() + 1), conv_status_ok);
  EXPECT_EQ(task->kept_edit_value, -2);
  EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_internal_precision, value.data() + 2), conv_status_ok);
  // Edits do not check their values: 5 is stored as it is, and so is the decimation of -2 below.
  EXPECT_EQ(task->internal_precision, 5);
  EXPECT_EQ(task->data_precision, conv_precision_single);
  EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_start, value.data()), conv_status_ok);
  EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_decimation, value.data() + 1), conv_status_ok);
  // Overwriting the source after the edits shows that the task copied the values and did not keep
  // the pointer.
  value = {0, 0, 0, 0};
  EXPECT_EQ(task->start, task->start_array);
  EXPECT_EQ(entries(task->start, 3), (std::vector<Int>{3, -2, 5}));
  EXPECT_EQ(task->start_array[3], -1);
  EXPECT_EQ(task->decimation, task->decimation_array);
  EXPECT_EQ(entries(task->decimation, 3), (std::vector<Int>{-2, 5, 99}));
  ryn_conv_avx_deletetask(&task);
}

TEST(Task, EditRefusalsForgetTheExecution) {
  ConvTask* task = new_task();
  const Int value = 1;
  // Sets the mark anew before each call, so that the zero afterwards must come from that refused
  // edit.
  const auto refused = [&](Int id, const Int* v) {
    task->executed = 1;
    const Int status = ryn_conv_avx_edittask(task, id, v);
    EXPECT_EQ(task->executed, 0);
    return status;
  };
  for (const Int id : {0, 20, -1}) EXPECT_EQ(refused(id, &value), conv_status_edit_id_out_of_range) << id;
  // These ids lie within the range but name nothing that an edit may change, and give a status of
  // their own.
  for (const Int id : {1, 2, 7, 8, 10, 19}) EXPECT_EQ(refused(id, &value), conv_status_edit_id_not_editable) << id;
  // Id 20 is out of range, yet the null value is what gets reported: the pointer is tested before
  // the id.
  for (const Int id : {3, 20}) EXPECT_EQ(refused(id, nullptr), conv_status_null_pointer) << id;
  EXPECT_EQ(ryn_conv_avx_edittask(nullptr, 3, &value), conv_status_null_pointer);
  EXPECT_EQ(task->method, 0);
  // Unlike a failed execution, a refused edit leaves no status behind, so the task remains usable.
  EXPECT_EQ(task->status, 0);
  ryn_conv_avx_deletetask(&task);
}

/// After a failed execution only deletion still acts.
TEST(Task, AFailedExecutionBlocksAllButDeletion) {
  ConvTask* task = new_task(1);
  fail(task);
  // An execution counts as such even when it failed. The mark is then cleared by hand to see
  // whether the blocked calls below set it again.
  EXPECT_EQ(task->executed, 1);
  task->executed = 0;
  const Int value = 2;
  // The blocked calls return the stored status, not one of their own, and leave the method as it
  // was.
  EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_method, &value), conv_status_null_z);
  EXPECT_EQ(task->method, 0);
  ConvTask* copy = nullptr;
  EXPECT_EQ(ryn_conv_avx_copytask(&copy, task), conv_status_null_z);
  EXPECT_EQ(copy, nullptr);
  const double x = 1;
  double z = 0;
  // All the arguments are valid now, z included, and the old failure is still returned with z
  // unwritten.
  EXPECT_EQ(ryn_conv_avx_exec(task, &x, nullptr, &x, nullptr, &z, nullptr), conv_status_null_z);
  EXPECT_EQ(ryn_conv_avx_execx(task, &x, nullptr, &z, nullptr), conv_status_null_z);
  EXPECT_EQ(task->executed, 0);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(ryn_conv_avx_deletetask(&task), conv_status_ok);
}

TEST(Task, CopiesHaveTheirOwnArrays) {
  const double x = 1;
  ConvTask* task = new_task(3, xstride.data(), &x);
  const std::vector<Int> start = {1, 2, 3};
  EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_start, start.data()), conv_status_ok);
  // Set by hand so that the copy can be seen to carry the mark over without an execution.
  task->executed = 1;
  ConvTask* copy = nullptr;
  EXPECT_EQ(ryn_conv_avx_copytask(nullptr, task), conv_status_null_pointer);
  EXPECT_EQ(ryn_conv_avx_copytask(&copy, nullptr), conv_status_null_pointer);
  EXPECT_EQ(ryn_conv_avx_copytask(&copy, task), conv_status_ok);
  // Pointers have to be moved to the copy's own arrays. If they were copied as they are, they
  // would lead into the original and dangle once it is deleted.
  EXPECT_EQ(copy->start, copy->start_array);
  EXPECT_EQ(entries(copy->start, 3), start);
  // A field that was never set stays null in the copy and is not turned into a pointer to an
  // unfilled array.
  EXPECT_EQ(copy->decimation, nullptr);
  EXPECT_EQ(copy->xshape, copy->xshape_array);
  EXPECT_EQ(entries(copy->zshape, 3), entries(zshape.data(), 3));
  EXPECT_EQ(copy->xstride, copy->xstride_array);
  EXPECT_EQ(entries(copy->xstride, 3), entries(xstride.data(), 3));
  // The operand itself is shared: the copy points to the same x, which the caller must keep alive
  // for both.
  EXPECT_EQ(copy->x, &x);
  EXPECT_EQ(copy->kept_argument, 77);
  EXPECT_EQ(copy->executed, 1);
  EXPECT_EQ(copy->status, 0);
  const Int method = 1;
  EXPECT_EQ(ryn_conv_avx_edittask(copy, conv_edit_method, &method), conv_status_ok);
  // Editing the copy must not reach back into the original.
  EXPECT_EQ(task->method, 0);
  standin::refuse_all_allocations();
  ConvTask* refused = nullptr;
  EXPECT_EQ(ryn_conv_avx_copytask(&refused, task), conv_status_no_memory);
  standin::stop_refusing();
  EXPECT_EQ(refused, nullptr);
  ryn_conv_avx_deletetask(&copy);
  ryn_conv_avx_deletetask(&task);
}

// The core's side of an attachment: a block of the core, duplicated and destroyed by callbacks that can fail.
int destroyed = 0;
// The callbacks take no argument for test state, so their results and the count are globals. A
// test that relies on them has to set them first.
Int destroy_result = 0;
Int copy_result = 0;

Int destroy(ConvTask*, void* attachment) {
  EXPECT_NE(attachment, nullptr);
  ++destroyed;
  return destroy_result;
}

// The slot to fill must be the new task's own attachment field. It is filled only on success, so a
// failing callback leaves it alone.
Int copy(ConvTask* copy, void** copy_attachment, void* attachment) {
  EXPECT_EQ(copy_attachment, &copy->attachment);
  EXPECT_NE(attachment, nullptr);
  if (copy_result == 0) *copy_attachment = ryn_serv_malloc(16, 64);
  return copy_result;
}

// Stores the attachment and callbacks straight into the fields. A null callback stands for an
// attachment that cannot be copied or destroyed.
ConvTask* attached_task(bool with_destroy, bool with_copy) {
  ConvTask* task = new_task();
  task->attachment = ryn_serv_malloc(16, 64);
  task->destroy = with_destroy ? destroy : nullptr;
  task->copy = with_copy ? copy : nullptr;
  return task;
}

TEST(Task, AttachmentsAreCopiedAndDestroyed) {
  destroyed = 0;
  destroy_result = 0;
  copy_result = 0;
  ConvTask* task = attached_task(true, true);
  ConvTask* duplicate = nullptr;
  EXPECT_EQ(ryn_conv_avx_copytask(&duplicate, task), conv_status_ok);
  // The duplicate owns a block of its own, so destroying one attachment does not affect the other.
  EXPECT_NE(duplicate->attachment, task->attachment);
  EXPECT_EQ(ryn_conv_avx_deletetask(&duplicate), conv_status_ok);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(duplicate, nullptr);

  copy_result = 5;
  duplicate = reinterpret_cast<ConvTask*>(&duplicate);
  // A failing callback makes the whole copy fail. The callback's 5 is not passed on, and the
  // handle keeps its earlier value.
  EXPECT_EQ(ryn_conv_avx_copytask(&duplicate, task), conv_status_attachment_copy_failed);
  EXPECT_EQ(duplicate, reinterpret_cast<ConvTask*>(&duplicate));
  destroy_result = 3;
  // The failure is reported, but the handle is cleared all the same, so the deletion cannot be
  // tried again.
  EXPECT_EQ(ryn_conv_avx_deletetask(&task), conv_status_attachment_destroy_failed);
  // One call for the duplicate and one for the task; the failed copy in between led to none.
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(task, nullptr);
}

/// Without a copy callback the attachment cannot be duplicated, and no copy is made.
TEST(Task, AttachmentsWithoutCallbacks) {
  ConvTask* task = attached_task(false, false);
  ConvTask* duplicate = nullptr;
  EXPECT_EQ(ryn_conv_avx_copytask(&duplicate, task), conv_status_attachment_copy_failed);
  EXPECT_EQ(duplicate, nullptr);
  // With an attachment but no destroy callback, deletion reports a failure and still clears the
  // handle.
  EXPECT_EQ(ryn_conv_avx_deletetask(&task), conv_status_attachment_destroy_failed);
  EXPECT_EQ(task, nullptr);
  // A handle that holds null counts as already deleted, while a null address of the handle is an
  // error.
  EXPECT_EQ(ryn_conv_avx_deletetask(&task), conv_status_ok);
  EXPECT_EQ(ryn_conv_avx_deletetask(nullptr), conv_status_null_pointer);
}

/// The mixed-case routines reach this library's own through the core.
TEST(Task, TheCoresRoutinesServeTheSameTasks) {
  const std::vector<Int> two = {2};
  const std::vector<Int> three = {3};
  ConvTask* task = nullptr;
  EXPECT_EQ(ryn_conv_avx_NewTask(&task, conv_job_convolution, 0, 0, 0, 0, 1, two.data(), two.data(), three.data()),
            conv_status_ok);
  const Int one = 1;
  // Decimation 1 is the normal step, so the edit passes through the core without changing the
  // results below.
  EXPECT_EQ(ryn_conv_avx_EditTask(task, conv_edit_decimation, &one), conv_status_ok);
  ConvTask* copy = nullptr;
  EXPECT_EQ(ryn_conv_avx_CopyTask(&copy, task), conv_status_ok);
  const std::vector<double> x = {1, 2};
  std::vector<double> z(3);
  EXPECT_EQ(ryn_conv_avx_Exec(copy, x.data(), nullptr, x.data(), nullptr, z.data(), nullptr), conv_status_ok);
  // Convolving (1, 2) with itself gives 1 * 1, 1 * 2 + 2 * 1 and 2 * 2. The copy is executed, so
  // this covers the copied task as well.
  EXPECT_EQ(z, (std::vector<double>{1, 4, 4}));
  EXPECT_EQ(ryn_conv_avx_DeleteTask(&copy), conv_status_ok);
  EXPECT_EQ(ryn_conv_avx_DeleteTask(&task), conv_status_ok);

  EXPECT_EQ(ryn_conv_avx_NewTaskX(&task, conv_job_correlation, 0, 0, 0, 0, 1, two.data(), two.data(), three.data(),
                                  x.data(), nullptr),
            conv_status_ok);
  // This form takes only y and z, because x was given at creation.
  EXPECT_EQ(ryn_conv_avx_ExecX(task, x.data(), nullptr, z.data(), nullptr), conv_status_ok);
  // The correlation starts at index -1 by default: 2 * 1, then 1 * 1 + 2 * 2, then 1 * 2.
  EXPECT_EQ(z, (std::vector<double>{2, 5, 2}));
  EXPECT_EQ(ryn_conv_avx_DeleteTask(&task), conv_status_ok);
}

}  // namespace
}  // namespace ryn::test
