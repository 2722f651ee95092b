/*
 * Pins the built-in settings document twice: first as raw bytes, then as the flat entries that
 * readYaml makes of it. A change to the document has to be carried into both expectations.
 */
#include "runtime/settings/BuiltInDocument.h"

#include <gtest/gtest.h>

#include "runtime/settings/YamlReader.h"

namespace tolva::settings {
namespace {

TEST(BuiltInDocumentTest, ExactBytes) {
  // Lines end in CRLF, except the last, which has no line break. A blank line would show up as
  // "\n\r", which the last check rules out.
  EXPECT_EQ(builtInDocument(),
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
            "        - //*/Ctry");
  EXPECT_NE(builtInDocument().back(), '\n');
  EXPECT_EQ(builtInDocument().find("\n\r"), std::string_view::npos);
}

TEST(BuiltInDocumentTest, ReadsAsTheBuiltInKeysInOrder) {
  auto documents = readYaml(builtInDocument(), "application.yml");
  // Stops the test here if the count is wrong, because documents[0] would otherwise be read out of
  // range.
  ASSERT_EQ(documents.size(), 1u);
  // Nested keys are joined with dots and list items get an index, as in wholename[0]. The unquoted
  // off is read as a boolean, hence "false" for banner-mode and the root level. The
  // ${TOLVA_API_KEY} placeholder comes through unresolved at this stage.
  EXPECT_EQ(documents[0].entries, (std::vector<PropertySource::Entry>{
                                      {"spring.main.web-application-type", "none"},
                                      {"spring.main.banner-mode", "false"},
                                      {"spring.shell.history.enabled", "false"},
                                      {"spring.shell.interactive.enabled", "true"},
                                      {"logging.level.root", "false"},
                                      {"tolva.client.apiKey", "${TOLVA_API_KEY}"},
                                      {"tolva.mx-configs.list.wholename[0]", "//*/Nm"},
                                      {"tolva.mx-configs.list.countryCode[0]", "//*/Ctry"},
                                  }));
}

}  // namespace
}  // namespace tolva::settings
