// The reader of the JSON object given as SPRING_APPLICATION_JSON.
#include "FuzzInput.h"
#include "runtime/settings/JsonObjectReader.h"

void tolva::fuzz::fuzzOne(std::string_view input) {
  tolva::fuzz::expectingFailures(
      [&] { tolva::settings::readJsonObject(input, "SPRING_APPLICATION_JSON"); });
}
