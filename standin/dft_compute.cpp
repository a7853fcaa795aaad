// The core's threaded transforms of the legacy path. A batch is dealt out whole; a single transform goes pass by pass
// through the library's per-thread drivers.
#include <algorithm>

#include "common/scratch.h"
#include "dft/core/words.h"
#include "frame/core/dft.h"
#include "ryn/dft_drivers.h"
#include "standin/dft.h"
#include "standin/library.h"
#include "standin/team.h"

/// The export that serves precision R.
#define RYN_TWINS(single, dual) by_precision<R>(RYN_LIBRARY(ryn_dft_avx_##single), RYN_LIBRARY(ryn_dft_avx_##dual))

namespace ryn::dft {
namespace {

using enum Direction;

/// One call of a compute routine. Its passes stop at the first that fails.
template <class R>
class Job {
  using C = Complex<R>;

 public:
  // Flattens the linked chain so that records_[k] describes dimension k, with the descriptor
  // itself at 0. The descriptor is held by reference and must outlive the job.
  Job(Descriptor** handle, Direction direction, void* work) : d_(**handle), direction_(direction), work_(work) {
    for (const Descriptor* record = &d_; record != nullptr; record = record->next_dimension) records_.push_back(record);
  }

  // A single transform needs at least two dimensions, since its passes read records_[1]. The first
  // pass moves the data from input to output, and what follows works within the output.
  Int complex(void* input, void* output) {
    C* const in = static_cast<C*>(input);
    C* const out = static_cast<C*>(output);
    if (d_.howmany != 1) {
      complex_batch(in, out);
    } else if (rank() == 2) {
      complex_lines(in, out);
      second_pass(RYN_TWINS(c2_r_dft, z2_r_dft), out, length(0), &Job::out_stride);
    } else {
      complex_tensor(in, out);
    }
    return status_;
  }

  // Forward needs no case for placement because plane_to_packed copies the input first. Backward
  // does, since plane_from reads a separate spectrum and may reorder it on the way.
  Int packed(R* in, R* out) {
    if (d_.howmany != 1) {
      packed_batch(in, out);
    } else if (direction_ == forward) {
      plane_to_packed(in, out);
    } else if (in_place()) {
      plane_from_packed(out);
    } else {
      plane_from(in, out, RYN_TWINS(cs2_r_out_dft, zd2_r_out_dft));
    }
    return status_;
  }

  // The serial routine has two uses: it takes the whole job when an in-place layout cannot be
  // divided, and otherwise one thread's share of a batch. A single plane is transformed along its
  // real lines first, after which only half() columns remain, 5 for length 8.
  Int to_spectrum(R* in, C* out) {
    const auto serial = in_place() ? RYN_TWINS(xscforward, xdzforward) : RYN_TWINS(xscforward_out, xdzforward_out);
    if (!is_divisible(in, out)) return serial(&d_, in, out, d_.howmany, work_);
    if (d_.howmany != 1) return batch(serial, in, out);
    if (rank() == 2) {
      lines_out(RYN_TWINS(ssc2_c_out_dft, ddz2_c_out_dft), in, out, real(0));
      second_pass(RYN_TWINS(c2_r_dft, z2_r_dft), out, half(), &Job::out_stride);
    } else {
      planes_out(RYN_TWINS(ssc2_nd_out_par, ddz2_nd_out_par), in, out);
      outer_axes(RYN_TWINS(ssc1_nd_out_par, ddz1_nd_out_par), out);
    }
    return status_;
  }

  // Runs the passes in the opposite order to to_spectrum: the complex dimensions come first and
  // the first dimension last, because the data become real only in that final step.
  Int from_spectrum(C* in, R* out) {
    const auto serial = in_place() ? RYN_TWINS(xcsbackward, xzdbackward) : RYN_TWINS(xcsbackward_out, xzdbackward_out);
    if (!is_divisible(in, out)) return serial(&d_, in, out, d_.howmany, work_);
    if (d_.howmany != 1) return batch(serial, in, out);
    if (rank() > 2) {
      tensor_from_spectrum(in, out);
    } else if (in_place()) {
      // The spectrum is the input here, so its columns are spaced by the input strides, in complex
      // elements. The next pass views the same memory as reals through `out` and the output
      // strides.
      second_pass(RYN_TWINS(c2_r_dft, z2_r_dft), in, half(), &Job::in_stride);
      lines(RYN_TWINS(cs2_c_dft, zd2_c_dft), out, 0, length(1), real(0));
    } else {
      plane_from(in, out, RYN_TWINS(ccs2_r_out_dft, zzd2_r_out_dft));
    }
    return status_;
  }

 private:
  Int rank() const { return d_.norm_rank; }
  bool in_place() const { return is_in_place(d_); }
  Int length(Int k) const { return records_[k]->first_length; }
  Int half() const { return length(0) / 2 + 1; }
  Int in_stride(Int k) const { return records_[k]->first_in_stride; }
  // In place, complex and packed data use the input strides on both sides. Real data with a
  // complex spectrum keep two sets even in place, since one counts reals and the other complex
  // values: lines of 8 reals may lie 10 apart while their spectra lie 5 apart.
  Int out_stride(Int k) const { return has_one_layout() ? in_stride(k) : records_[k]->first_out_stride; }
  Int out_distance() const { return has_one_layout() ? d_.in_distance : d_.out_distance; }
  bool has_one_layout() const {
    return in_place() && (d_.forward_domain == Domain::complex || !has_complex_spectrum(d_));
  }
  RecordRoutine along(Int k) const { return records_[k]->*complex_routine<R>[direction_]; }
  RecordRoutine real(Int k) const { return records_[k]->*real_routine<R>[direction_]; }

  /// In place, threads keep out of each other's way only if every real line lies inside its spectrum.
  bool is_divisible(const void* in, const void* out) const {
    if (!in_place()) return true;
    const auto agree = [&](Int from, Int to) { return direction_ == forward ? from == 2 * to : to == 2 * from; };
    bool standard = in == out && in_stride(0) == 1 && out_stride(0) == 1;
    for (Int k = 1; k < rank(); ++k) standard &= agree(in_stride(k), out_stride(k));
    return standard && (d_.howmany == 1 || agree(d_.in_distance, d_.out_distance));
  }

  /// Deals out `count` items and runs share(first, size, work) on each thread. Only the first has a work buffer; the
  /// routines of the others obtain their own.
  template <class Share>
  Int divide(Int count, Share share) {
    // After a failure every later call returns here at once, so callers can list their passes
    // without checking between them. An empty count is no error.
    if (status_ != status_ok || count <= 0) return status_;
    // Never more threads than items, so no share is empty.
    const Int threads = std::clamp(d_.threads_used, 1, count);
    const auto member = [&](Int thread) {
      const auto [begin, end] = standin::share_of(count, thread, threads);
      return share(Index{begin}, end - begin, thread == 0 ? work_ : nullptr);
    };
    if (!standin::dft_settings().shares_in_turn) return status_ = standin::first_failure(threads, member);
    // Plays the shares one after another on the calling thread, the last share first, and stops at
    // the first failure.
    for (Int thread = threads - 1; thread >= 0 && status_ == status_ok; --thread) status_ = member(thread);
    return status_;
  }

  /// The same for the passes that report through a word: share(first, &size, &status, work).
  template <class Share>
  void divide_pass(Int count, Share share) {
    divide(count, [&](Index first, Int size, void* work) {
      // Starts as a failure, so a pass that returns without writing its word is not mistaken for a
      // success.
      Int status = status_failed;
      share(first, &size, &status, work);
      return status;
    });
  }

  template <class Serial, class In, class Out>
  Int batch(Serial serial, In* in, Out* out) {
    // Transforms lie in_distance apart in the input and out_distance() apart in the output, each
    // counted in elements of its own type.
    return divide(d_.howmany, [&](Index first, Int size, void* work) {
      return serial(&d_, in + first * d_.in_distance, out + first * out_distance(), size, work);
    });
  }

  template <class Serial, class T>
  Int batch(Serial serial, T* data) {
    return divide(d_.howmany, [&](Index first, Int size, void* work) {
      return serial(&d_, data + first * d_.in_distance, size, work);
    });
  }

  /// `count` lines of the output along dimension `axis`, 0 or 1.
  template <class Pass, class T>
  void lines(Pass pass, T* data, Int axis, Int count, RecordRoutine routine) {
    // The lines run along `axis` and start one stride of the other dimension apart. In an 8 by 4
    // plane with strides 1 and 8, axis 0 gives stride 1 and distance 8, and axis 1 gives stride 8
    // and distance 1.
    const Int stride = out_stride(axis);
    const Int distance = out_stride(1 - axis);
    divide_pass(count, [&](Index first, const Int* size, Int* status, void* work) {
      pass(data + first * distance, &stride, &distance, size, routine, records_[axis], status, work);
    });
  }

  template <class Pass, class In, class Out>
  void lines_out(Pass pass, In* in, Out* out, RecordRoutine routine) {
    // Strides for both dimensions of the input, then of the output. The pass receives pointers to
    // the four entries, and the array outlives the call because divide returns before it goes out
    // of scope.
    const Int strides[] = {in_stride(0), in_stride(1), out_stride(0), out_stride(1)};
    divide_pass(length(1), [&](Index first, const Int* size, Int* status, void* work) {
      pass(in + first * strides[1], out + first * strides[3], strides, strides + 1, strides + 2, strides + 3, size,
           routine, &d_, status, work);
    });
  }

  /// `count` complex lines along the second dimension, each a pair if the data are real.
  template <class Pass, class T>
  void second_pass(Pass pass, T* data, Int count, Int (Job::*stride)(Int) const) {
    // The caller names the stride getter because the same pass runs over a spectrum that is the
    // output when going forward and the input when going backward.
    const Int strides[] = {(this->*stride)(0), (this->*stride)(1)};
    divide_pass(count, [&](Index first, const Int* size, Int* status, void* work) {
      pass(data + first * strides[0] * (is_complex<T> ? 1 : 2), strides, strides + 1, size, along(1), &d_, status,
           work);
    });
  }

  template <class Pass, class In, class Out>
  void planes_out(Pass pass, In* in, Out* out) {
    // Covers dimensions 0 and 1 while the last dimension is dealt out, which leaves dimensions 2
    // and up to outer_axes.
    const Int last = rank() - 1;
    divide(length(last), [&](Index first, Int size, void* work) {
      return pass(in + first * in_stride(last), out + first * out_stride(last), &size, along(0), along(1), &d_, work);
    });
  }

  /// The dimension that is dealt out while `axis` is transformed.
  Int divided_for(Int axis) const { return axis == rank() - 1 ? axis - 1 : rank() - 1; }

  template <class Pass>
  void outer_axes(Pass pass, C* data) {
    for (Int axis = 2; axis < rank(); ++axis) {
      // The dimension dealt out must differ from the one transformed, or a line would be cut
      // between threads. With rank 4, axis 2 is dealt out over dimension 3 and axis 3 over
      // dimension 2; with rank 3, axis 2 is dealt out over dimension 1.
      divide(length(divided_for(axis)), [&](Index first, Int size, void* work) {
        return pass(data + first * out_stride(divided_for(axis)), &size, &axis, &d_, along(axis), records_[axis], work);
      });
    }
  }

  void complex_batch(C* in, C* out) {
    // The in-place routines take one array and one distance, so this case uses the shorter form of
    // batch.
    if (in_place()) {
      batch(direction_ == forward ? RYN_TWINS(xcforward, xzforward) : RYN_TWINS(xcbackward, xzbackward), in);
    } else {
      batch(direction_ == forward ? RYN_TWINS(xcforward_out, xzforward_out) : RYN_TWINS(xcbackward_out, xzbackward_out),
            in, out);
    }
  }

  void packed_batch(R* in, R* out) {
    if (in_place()) {
      batch(direction_ == forward ? RYN_TWINS(xsforward, xdforward) : RYN_TWINS(xsbackward, xdbackward), in);
    } else {
      batch(direction_ == forward ? RYN_TWINS(xsforward_out, xdforward_out) : RYN_TWINS(xsbackward_out, xdbackward_out),
            in, out);
    }
  }

  void complex_lines(C* in, C* out) {
    // `out` is the same array as `in` here, and out_stride() yields the input strides, so one set
    // describes both.
    if (in_place()) return lines(RYN_TWINS(c2_c_dft, z2_c_dft), out, 0, length(1), along(0));
    lines_out(RYN_TWINS(c2_c_out_dft, z2_c_out_dft), in, out, along(0));
  }

  void complex_tensor(C* in, C* out) {
    // Only the first pass tells the two placements apart by where it reads; the outer axes are
    // transformed within `out` either way.
    if (!in_place()) {
      planes_out(RYN_TWINS(c2_nd_out_par, z2_nd_out_par), in, out);
      return outer_axes(RYN_TWINS(c1_nd_out_par, z1_nd_out_par), out);
    }
    divide(length(rank() - 1), [&](Index first, Int size, void* work) {
      return RYN_TWINS(c2_nd_par, z2_nd_par)(out + first * out_stride(rank() - 1), &size, along(0), along(1), &d_,
                                             work);
    });
    outer_axes(RYN_TWINS(c1_nd_par, z1_nd_par), out);
  }

  // Where a packed line of n reals has its real middle frequency, and its first complex one.

  static Index middle_of(PackedFormat format, Index n) {
    // For n = 8 the real middle frequency is at position 8 in ccs, 7 in pack and 1 in perm. It
    // exists for even n only, so callers test that first.
    if (format == PackedFormat::ccs) return n;
    return format == PackedFormat::pack ? n - 1 : 1;
  }

  static Index pairs_of(PackedFormat format, Index n) {
    // The zero frequency is at position 0. In ccs a zero imaginary part follows it, and in perm
    // with even n the middle frequency does, so pairs start at 2; otherwise they start at 1.
    return format == PackedFormat::ccs || (format == PackedFormat::perm && n % 2 == 0) ? 2 : 1;
  }

  /// The lines along the second dimension that are real.
  template <class Pass>
  void real_lines(Pass pass, R* data, PackedFormat format) {
    if (length(1) == 1) return;
    // The zero frequency and, for an even length, the middle one are real after the first
    // dimension is done, so their columns need real transforms rather than complex ones. The
    // format is a parameter because plane_from may have changed it.
    lines(pass, data, 1, 1, real(1));
    if (length(0) % 2 == 0) lines(pass, data + middle_of(format, length(0)) * out_stride(0), 1, 1, real(1));
  }

  template <class Pass>
  void pairs(Pass pass, R* data) {
    // The columns between the real ones form (n - 1) / 2 complex lines: 3 for n = 7 as well as for
    // n = 8. Lengths 1 and 2 have none.
    if (length(0) > 2)
      second_pass(pass, data + pairs_of(d_.packed_format, length(0)) * out_stride(0), (length(0) - 1) / 2,
                  &Job::out_stride);
  }

  void plane_to_packed(const R* in, R* out) {
    // Out of place, the input is copied once and all passes then run within `out`, so the input
    // stays unchanged.
    for (Index j = 0; j < length(1) && !in_place(); ++j) {
      for (Index i = 0; i < length(0); ++i)
        out[i * out_stride(0) + j * out_stride(1)] = in[i * in_stride(0) + j * in_stride(1)];
    }
    lines(RYN_TWINS(sc2_c_dft, dz2_c_dft), out, 0, length(1), real(0));
    // Both steps along the second dimension need the finished first one. Between themselves their
    // order is free, as they touch different columns.
    real_lines(RYN_TWINS(sc2_c_dft, dz2_c_dft), out, d_.packed_format);
    pairs(RYN_TWINS(sc2_r_dft, dz2_r_dft), out);
  }

  void plane_from_packed(R* data) {
    // Undoes plane_to_packed from the end: the second dimension has to be finished before the
    // lines along the first become real.
    pairs(RYN_TWINS(cs2_r_dft, zd2_r_dft), data);
    real_lines(RYN_TWINS(cs2_c_dft, zd2_c_dft), data, d_.packed_format);
    lines(RYN_TWINS(cs2_c_dft, zd2_c_dft), data, 0, length(1), real(0));
  }

  /// Copies a real line's spectrum along the second dimension, in the order `to` that its routine reads.
  template <class T>
  void copy_spectrum(const T* in, R* out, PackedFormat from, PackedFormat to) const {
    const Index n = length(1);
    // Fetches the p-th real of the spectrum. For complex input that is one half of element p / 2,
    // so position 5 is the imaginary part of element 2.
    const auto part = [&](Index p) { return as_reals(in + p / parts_of<T> * in_stride(1))[p % parts_of<T>]; };
    out[0] = part(0);
    if (n % 2 == 0) out[middle_of(to, n) * out_stride(1)] = part(middle_of(from, n));
    // Moves the complex frequencies as (n - 1) / 2 pairs of reals. From ccs to perm with n = 7,
    // positions 2 to 7 become 1 to 6; with n = 8, positions 2 to 7 stay and position 8 goes to 1.
    for (Index p = 0; p < (n - 1) / 2 * 2; ++p)
      out[(pairs_of(to, n) + p) * out_stride(1)] = part(pairs_of(from, n) + p);
  }

  /// Backward and not in place, from a packed or a complex spectrum.
  template <class T, class Pass>
  void plane_from(const T* in, R* out, Pass pass) {
    const Index n = length(0);
    // A complex spectrum read as reals has exactly the ccs order, so both kinds of input share the
    // code below.
    const PackedFormat from = is_complex<T> ? PackedFormat::ccs : d_.packed_format;
    // A ccs line needs more than n reals, 10 for n = 8, while the output line has room for n.
    // Switching to perm makes it fit; pack and perm fit already and stay.
    const PackedFormat to = from == PackedFormat::ccs ? PackedFormat::perm : from;
    // `position` counts reals. For complex input it is even at both uses, so the division lands on
    // a whole element.
    const auto source = [&](Index position) { return in + position / parts_of<T> * in_stride(0); };
    // Transforms the complex columns on their way from input to output. The real columns are then
    // copied to the positions left free and transformed within the output.
    divide_pass((length(0) - 1) / 2, [&](Index first, const Int* size, Int* status, void* work) {
      pass(source(pairs_of(from, n) + 2 * first), out + (pairs_of(to, n) + 2 * first) * out_stride(0), size, along(1),
           &d_, status, work);
    });
    copy_spectrum(in, out, from, to);
    if (n % 2 == 0) copy_spectrum(source(middle_of(from, n)), out + middle_of(to, n) * out_stride(0), from, to);
    real_lines(RYN_TWINS(ccs2_c_dft, zzd2_c_dft), out, to);
    lines(RYN_TWINS(ccs2_c_dft, zzd2_c_dft), out, 0, length(1), real(0));
  }

  /// The passes after the first read the intermediate through a chain of copies that have its strides.
  void tensor_from_spectrum(C* in, R* out) {
    // In place the spectrum itself serves as the intermediate. Otherwise a buffer takes it, so the
    // caller's input is not overwritten.
    const auto buffer = in_place() ? Scratch<C>() : Scratch<C>(d_.conjugate_even_points, 4096);
    // With the status set, the divide calls below return before any pass can use the null pointer.
    if (!in_place() && !buffer) status_ = status_no_memory;
    C* const intermediate = in_place() ? in : buffer.data();
    std::vector<Descriptor> chain(rank());
    // Out of place, the copies get dense strides: real lengths 8, 4 and 3 give 1, 5 and 20, and 60
    // elements in all. The links are redirected to the copies as well, so a walk from chain.data()
    // does not return to the input's strides.
    for (Int k = 0, dense = 1; k < rank(); dense *= chain[k++].conjugate_even_length) {
      chain[k] = *records_[k];
      chain[k].next_dimension = k + 1 < rank() ? &chain[k + 1] : nullptr;
      if (!in_place()) chain[k].first_in_stride = dense;
    }

    const Int last = rank() - 1;
    for (Int axis = last; axis >= 2; --axis) {
      const Int k = divided_for(axis);
      divide(length(k), [&](Index first, Int size, void* work) {
        C* const to = intermediate + first * chain[k].first_in_stride;
        // Only the first pass, along the last axis, reads the caller's input with its own strides.
        // Later ones read and write the intermediate.
        return RYN_TWINS(ccs1_nd_out_par, zzd1_nd_out_par)(axis == last ? in + first * in_stride(k) : to, to, &size,
                                                           &axis, along(axis), axis == last ? &d_ : chain.data(),
                                                           records_[axis], work);
      });
    }
    // Handles dimensions 0 and 1 together and writes the real output, which is why the outer axes
    // must be finished by now.
    divide(length(last), [&](Index first, Int size, void* work) {
      return RYN_TWINS(ccs2_nd_out_par, zzd2_nd_out_par)(intermediate + first * chain[last].first_in_stride,
                                                         out + first * out_stride(last), &size, &d_, records_[last],
                                                         work);
    });
  }

  const Descriptor& d_;
  Direction direction_;
  // Lent to the first share only, because two threads must not write to the same buffer.
  void* work_;
  std::vector<const Descriptor*> records_;
  // The first failure, kept for the rest of the call. Shares return their status instead of
  // writing it here, so the calling thread alone changes it between passes.
  Int status_ = status_ok;
};

}  // namespace

// The in-place forms pass the same array as input and output. A new Job per call keeps the status
// of one call out of the next.
RYN_CORE Int ryn_dft_compute_forward_c_par(Descriptor** handle, void* data, void* work) {
  return Job<float>(handle, forward, work).complex(data, data);
}

RYN_CORE Int ryn_dft_compute_forward_z_par(Descriptor** handle, void* data, void* work) {
  return Job<double>(handle, forward, work).complex(data, data);
}

RYN_CORE Int ryn_dft_compute_backward_c_par(Descriptor** handle, void* data, void* work) {
  return Job<float>(handle, backward, work).complex(data, data);
}

RYN_CORE Int ryn_dft_compute_backward_z_par(Descriptor** handle, void* data, void* work) {
  return Job<double>(handle, backward, work).complex(data, data);
}

RYN_CORE Int ryn_dft_compute_forward_c_out_par(Descriptor** handle, void* in, void* out, void* work) {
  return Job<float>(handle, forward, work).complex(in, out);
}

RYN_CORE Int ryn_dft_compute_forward_z_out_par(Descriptor** handle, void* in, void* out, void* work) {
  return Job<double>(handle, forward, work).complex(in, out);
}

RYN_CORE Int ryn_dft_compute_backward_c_out_par(Descriptor** handle, void* in, void* out, void* work) {
  return Job<float>(handle, backward, work).complex(in, out);
}

RYN_CORE Int ryn_dft_compute_backward_z_out_par(Descriptor** handle, void* in, void* out, void* work) {
  return Job<double>(handle, backward, work).complex(in, out);
}

RYN_CORE Int ryn_dft_compute_forward_s_par(Descriptor** handle, float* data, void* work) {
  return Job<float>(handle, forward, work).packed(data, data);
}

RYN_CORE Int ryn_dft_compute_forward_d_par(Descriptor** handle, double* data, void* work) {
  return Job<double>(handle, forward, work).packed(data, data);
}

RYN_CORE Int ryn_dft_compute_backward_s_par(Descriptor** handle, float* data, void* work) {
  return Job<float>(handle, backward, work).packed(data, data);
}

RYN_CORE Int ryn_dft_compute_backward_d_par(Descriptor** handle, double* data, void* work) {
  return Job<double>(handle, backward, work).packed(data, data);
}

RYN_CORE Int ryn_dft_compute_forward_s_out_par(Descriptor** handle, float* in, float* out, void* work) {
  return Job<float>(handle, forward, work).packed(in, out);
}

RYN_CORE Int ryn_dft_compute_forward_d_out_par(Descriptor** handle, double* in, double* out, void* work) {
  return Job<double>(handle, forward, work).packed(in, out);
}

RYN_CORE Int ryn_dft_compute_backward_s_out_par(Descriptor** handle, float* in, float* out, void* work) {
  return Job<float>(handle, backward, work).packed(in, out);
}

RYN_CORE Int ryn_dft_compute_backward_d_out_par(Descriptor** handle, double* in, double* out, void* work) {
  return Job<double>(handle, backward, work).packed(in, out);
}

// Both pointers are passed on although they may name the same memory, since the element types
// differ. The descriptor's placement decides how the job runs, so this body equals that of the out
// form.
RYN_CORE Int ryn_dft_compute_forward_sc_par(Descriptor** handle, float* in, ComplexF* out, void* work) {
  return Job<float>(handle, forward, work).to_spectrum(in, out);
}

RYN_CORE Int ryn_dft_compute_forward_dz_par(Descriptor** handle, double* in, ComplexD* out, void* work) {
  return Job<double>(handle, forward, work).to_spectrum(in, out);
}

RYN_CORE Int ryn_dft_compute_backward_cs_par(Descriptor** handle, ComplexF* in, float* out, void* work) {
  return Job<float>(handle, backward, work).from_spectrum(in, out);
}

RYN_CORE Int ryn_dft_compute_backward_zd_par(Descriptor** handle, ComplexD* in, double* out, void* work) {
  return Job<double>(handle, backward, work).from_spectrum(in, out);
}

RYN_CORE Int ryn_dft_compute_forward_sc_out_par(Descriptor** handle, float* in, ComplexF* out, void* work) {
  return Job<float>(handle, forward, work).to_spectrum(in, out);
}

RYN_CORE Int ryn_dft_compute_forward_dz_out_par(Descriptor** handle, double* in, ComplexD* out, void* work) {
  return Job<double>(handle, forward, work).to_spectrum(in, out);
}

RYN_CORE Int ryn_dft_compute_backward_cs_out_par(Descriptor** handle, ComplexF* in, float* out, void* work) {
  return Job<float>(handle, backward, work).from_spectrum(in, out);
}

RYN_CORE Int ryn_dft_compute_backward_zd_out_par(Descriptor** handle, ComplexD* in, double* out, void* work) {
  return Job<double>(handle, backward, work).from_spectrum(in, out);
}

}  // namespace ryn::dft
