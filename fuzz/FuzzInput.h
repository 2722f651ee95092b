#pragma once

#include <string_view>
#include <utility>

#include "runtime/failure/Failure.h"

namespace tolva::fuzz {

// One target's work on one input, defined by each target. FuzzMain.cpp hands it every input
// the fuzzer makes and fails the input that holds more than 100 MB of memory at once.
void fuzzOne(std::string_view input);

// The text before the first NUL byte and the text after it, or no head and the whole text
// when it holds none: plain seed files stay whole, and the fuzzer can still find the split.
inline std::pair<std::string_view, std::string_view> splitAtNul(std::string_view text) {
  std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return {{}, text};
  return {text.substr(0, nul), text.substr(nul + 1)};
}

// Runs one reader call. The program's own failures are the answer to hostile input, not
// findings; anything else that escapes (exhaustion, a library's exception) reaches libFuzzer,
// which reports it with the input.
template <class Call>
void expectingFailures(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const Failure&) {
  }
}

}  // namespace tolva::fuzz
