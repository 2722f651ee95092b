// The properties-file reader.
#include "FuzzInput.h"
#include "runtime/settings/PropertiesReader.h"

void tolva::fuzz::fuzzOne(std::string_view input) {
  // The parsed properties are discarded; only a crash or an exception that escapes matters.
  tolva::fuzz::expectingFailures(
      [&] { tolva::settings::readProperties(input, "application.properties"); });
}
