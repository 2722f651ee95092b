// The properties-file reader.
#include "FuzzInput.h"
#include "runtime/settings/PropertiesReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tolva::fuzz::expectingFailures(
      [&] { tolva::settings::readProperties(tolva::fuzz::textOf(data, size), "application.properties"); });
  return 0;
}
