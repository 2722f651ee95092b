// The YAML reader (the built-in document, application.yml and application.yaml).
#include "FuzzInput.h"
#include "runtime/settings/YamlReader.h"

void tolva::fuzz::fuzzOne(std::string_view input) {
  tolva::fuzz::expectingFailures(
      [&] { tolva::settings::readYaml(input, "application.yml"); });
}
