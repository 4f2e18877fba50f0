// A fuzz target for one of the checks in fuzz/properties.h, chosen when it is built:
// CADENCE_FUZZ_CHECK names the check (fuzz/run.sh builds one binary per check). A
// property that does not hold is reported and ends the run as a crash, so that the
// fuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/properties.h"

#ifndef CADENCE_FUZZ_CHECK
#error "define CADENCE_FUZZ_CHECK as the check to run, e.g. checkConfiguration"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const cadence::fuzz::Finding finding = cadence::fuzz::CADENCE_FUZZ_CHECK(input);
  if (!finding.empty()) {
    std::fprintf(stderr, "property does not hold: %s\n", finding.c_str());
    std::abort();
  }
  return 0;
}
