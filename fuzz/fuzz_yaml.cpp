// The YAML reader (the built-in document, application.yml and application.yaml).
#include "FuzzInput.h"
#include "runtime/settings/YamlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tolva::fuzz::expectingFailures(
      [&] { tolva::settings::readYaml(tolva::fuzz::textOf(data, size), "application.yml"); });
  return 0;
}
