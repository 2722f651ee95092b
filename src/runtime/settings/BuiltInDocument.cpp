/*
 * Hands out a YAML text compiled into the program; the view refers to a string literal with static
 * lifetime, so callers may keep it, or slices of it, for the whole run without copying.
 */
#include "runtime/settings/BuiltInDocument.h"

namespace tolva::settings {

std::string_view builtInDocument() {
  static constexpr std::string_view kDocument =
      "spring:\r\n"
      "  main:\r\n"
      "    web-application-type: none\r\n"
      "    banner-mode: off\r\n"
      "  shell:\r\n"
      "    history:\r\n"
      "      enabled: false\r\n"
      "    interactive:\r\n"
      "      enabled: true\r\n"
      "logging:\r\n"
      "  level:\r\n"
      "    root: off\r\n"
      "tolva:\r\n"
      "  client:\r\n"
      "    apiKey: ${TOLVA_API_KEY}\r\n"
      "  mx-configs:\r\n"
      "    list:\r\n"
      "      wholename:\r\n"
      "        - //*/Nm\r\n"
      "      countryCode:\r\n"
      "        - //*/Ctry";
  return kDocument;
}

}  // namespace tolva::settings
