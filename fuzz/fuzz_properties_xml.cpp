// The reader of the properties XML form (application.xml).
#include "FuzzInput.h"
#include "runtime/settings/PropertiesReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tolva::fuzz::expectingFailures(
      [&] { tolva::settings::readPropertiesXml(tolva::fuzz::textOf(data, size), "application.xml"); });
  return 0;
}
