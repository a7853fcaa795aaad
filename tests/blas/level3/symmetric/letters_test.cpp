// What the symmetric and Hermitian routines tell the core: the length of their name with a refused work area, and the
// letters they have it compare.
#include <cstring>
#include <functional>

#include "blas/gemm/problem.h"
#include "ryn/level3_symmetric.h"

namespace ryn::test {
namespace {

constexpr Int n = 3;
constexpr Int k = 2;

template <class T>
struct Operands {
  std::vector<T> a = std::vector<T>(n * n, number<T>(1));
  std::vector<T> b = std::vector<T>(n * n, number<T>(2));
  std::vector<T> c = std::vector<T>(n * n, number<T>(3));
  T alpha = number<T>(2);
  T beta = number<T>(1, 1);
  RealOf<T> real_alpha = 2;
  RealOf<T> real_beta = 3;
};

TEST(SymmetricRoutines, NameTheirLengthWithARefusedWorkArea) {
  Operands<ComplexF> c;
  Operands<ComplexD> z;
  Operands<double> d;
  const std::vector<std::pair<std::string, std::function<void()>>> routines = {
      {"CHEMM",
       [&] {
         ryn_blas_avx_xchemm("L", "U", &n, &n, &c.alpha, c.a.data(), &n, c.b.data(), &n, &c.beta, c.c.data(), &n);
       }},
      {"ZHEMM",
       [&] {
         ryn_blas_avx_xzhemm("L", "U", &n, &n, &z.alpha, z.a.data(), &n, z.b.data(), &n, &z.beta, z.c.data(), &n);
       }},
      {"CSYRK", [&] { ryn_blas_avx_xcsyrk("U", "N", &n, &k, &c.alpha, c.a.data(), &n, &c.beta, c.c.data(), &n); }},
      {"ZSYRK", [&] { ryn_blas_avx_xzsyrk("U", "N", &n, &k, &z.alpha, z.a.data(), &n, &z.beta, z.c.data(), &n); }},
      {"CHERK",
       [&] { ryn_blas_avx_xcherk("U", "N", &n, &k, &c.real_alpha, c.a.data(), &n, &c.real_beta, c.c.data(), &n); }},
      {"DSYR2K",
       [&] {
         ryn_blas_avx_xdsyr2k("U", "N", &n, &k, &d.alpha, d.a.data(), &n, d.b.data(), &n, &d.beta, d.c.data(), &n);
       }},
      {"CSYR2K",
       [&] {
         ryn_blas_avx_xcsyr2k("U", "N", &n, &k, &c.alpha, c.a.data(), &n, c.b.data(), &n, &c.beta, c.c.data(), &n);
       }},
      {"CHER2K",
       [&] {
         ryn_blas_avx_xcher2k("U", "N", &n, &k, &c.alpha, c.a.data(), &n, c.b.data(), &n, &c.real_beta, c.c.data(), &n);
       }},
  };
  for (const auto& [name, routine] : routines) {
    SCOPED_TRACE(name);
    standin::refuse_all_allocations();
    routine();
    standin::stop_refusing();
    EXPECT_EQ(standin::take_warning(), name);
    EXPECT_EQ(standin::take_warning_length(), Int(name.size()));
  }

  // symm names itself and no length.
  Operands<float> s;
  standin::refuse_all_allocations();
  ryn_blas_avx_xssymm("L", "U", &n, &n, &s.alpha, s.a.data(), &n, s.b.data(), &n, &s.beta, s.c.data(), &n);
  standin::stop_refusing();
  EXPECT_EQ(standin::take_warning(), "SSYMM");
  EXPECT_EQ(standin::take_warning_length(), 0);
}

/// The letters that a symm or hemm entry with a refused work area has the core compare, for sizes that leave nothing
/// to do. A, B and C are empty arrays between guards: nothing of them may be read or written.
template <class T, class Routine>
std::string letters_without_work(Routine routine, const char* letters, Int m_value, Int n_value, bool zero_alpha) {
  const Guarded<T> a(0);
  const Guarded<T> b(0);
  const Guarded<T> c(0);
  const T alpha = zero_alpha ? T{} : number<T>(2);
  const T beta = number<T>(2, 1);
  standin::refuse_all_allocations();
  standin::take_letters();
  routine(letters, letters + 1, &m_value, &n_value, &alpha, a.data(), &n, b.data(), &n, &beta, c.data(), &n);
  standin::stop_refusing();
  standin::take_warning();
  return standin::take_letters();
}

// Without a work area, symm compares uplo with "U", and, unless m or n is 0 or alpha is 0, side with "L": a negative
// size goes on to that comparison, and then writes nothing. The hemm entries compare both letters first themselves;
// chemm's routine without a work area compares both again, zhemm's as symm does.
TEST(SymmetricRoutines, UnbufferedProductsCompareSideAtNegativeSizes) {
  struct Sizes {
    std::string letters;
    Int m;
    Int n;
    bool zero_alpha;
    std::string symm;
    std::string zhemm;
    std::string chemm;
  };
  const std::vector<Sizes> cases = {
      {"LU", -1, 3, false, "UULL", "LLUUUULL", "LLUULLUU"},
      {"RU", -1, 3, false, "UURL", "RLUUUURL", "RLUURLUU"},
      {"lL", 3, -1, false, "LUlL", "lLLULUlL", "lLLUlLLU"},
      {"RU", 3, -2, false, "UURL", "RLUUUURL", "RLUURLUU"},
      {"LU", -1, 3, true, "UU", "LLUUUU", "LLUULLUU"},
      {"LU", 0, 3, false, "UU", "LLUU", "LLUU"},
      {"RU", 3, 0, false, "UU", "RLUU", "RLUU"},
  };
  for (const Sizes& sizes : cases) {
    SCOPED_TRACE(describe(sizes.letters, sizes.m, sizes.n, sizes.zero_alpha));
    const auto letters = [&]<class T>(auto routine) {
      return letters_without_work<T>(routine, sizes.letters.data(), sizes.m, sizes.n, sizes.zero_alpha);
    };
    EXPECT_EQ(letters.operator()<float>(ryn_blas_avx_xssymm), sizes.symm);
    EXPECT_EQ(letters.operator()<double>(ryn_blas_avx_xdsymm), sizes.symm);
    EXPECT_EQ(letters.operator()<ComplexF>(ryn_blas_avx_xcsymm), sizes.symm);
    EXPECT_EQ(letters.operator()<ComplexD>(ryn_blas_avx_xzsymm), sizes.symm);
    EXPECT_EQ(letters.operator()<ComplexD>(ryn_blas_avx_xzhemm), sizes.zhemm);
    EXPECT_EQ(letters.operator()<ComplexF>(ryn_blas_avx_xchemm), sizes.chemm);
  }
}

/// Without memory, gemmt has the core compare uplo with "U", then transb and transa each with "N" and then "T"; a
/// letter that is neither is never compared with "C".
template <class T>
void check_unbuffered_gemmt_letters() {
  Operands<T> x;
  const T one_beta = number<T>(1);
  standin::refuse_all_allocations();
  by_type<T>(ryn_blas_avx_xsgemmt, ryn_blas_avx_xdgemmt, ryn_blas_avx_xcgemmt, ryn_blas_avx_xzgemmt)(
      "u", "C", "c", &n, &k, &x.alpha, x.a.data(), &n, x.b.data(), &n, &one_beta, x.c.data(), &n);
  standin::stop_refusing();
  EXPECT_EQ(standin::take_letters(), "uUcNcTCNCT");
}

TEST(SymmetricRoutines, UnbufferedGemmtComparesNAndTOnly) {
  check_unbuffered_gemmt_letters<float>();
  check_unbuffered_gemmt_letters<double>();
  check_unbuffered_gemmt_letters<ComplexF>();
  check_unbuffered_gemmt_letters<ComplexD>();
}

}  // namespace
}  // namespace ryn::test
