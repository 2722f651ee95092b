// The reader of the JSON object given as SPRING_APPLICATION_JSON.
#include "FuzzInput.h"
#include "runtime/settings/JsonObjectReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tolva::fuzz::expectingFailures(
      [&] { tolva::settings::readJsonObject(tolva::fuzz::textOf(data, size), "SPRING_APPLICATION_JSON"); });
  return 0;
}
