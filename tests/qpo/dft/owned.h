// A created context with a misaligned work buffer that has just the room it asks for.
#pragma once

#include "qpo/dft/dft.h"
#include "support/testing.h"

namespace ryn::qpo {

template <class R>
class OwnedDft {
 public:
  OwnedDft(Kind kind, Int n, Int flag = qpo_scale_none)
      : context(create(kind, n, flag)), work(context->work_bytes + 63, 1), kind_(kind) {}
  ~OwnedDft() { EXPECT_EQ(qpo_dft_free(kind_, context), qpo_status_ok); }

  DftContext<R>* const context;
  const test::Guarded<char> work;

 private:
  static DftContext<R>* create(Kind kind, Int n, Int flag) {
    DftContext<R>* created = nullptr;
    EXPECT_EQ(qpo_dft_create(kind, &created, n, flag, 0), qpo_status_ok);
    return created;
  }

  Kind kind_;
};

}  // namespace ryn::qpo
