// The reader of the properties XML form (application.xml).
#include "FuzzInput.h"
#include "runtime/settings/PropertiesReader.h"

void tolva::fuzz::fuzzOne(std::string_view input) {
  tolva::fuzz::expectingFailures(
      [&] { tolva::settings::readPropertiesXml(input, "application.xml"); });
}
