/*
 * Writes small configuration files into a temporary directory, loads settings from it, and checks
 * the value that wins or the text of the start-up failure. Most cases give the one key k a
 * different value in each file, so the value that comes back tells which file took precedence.
 * Files stay in place for the later loads of the same test, so the steps inside a test build on
 * each other and their order matters. Each test makes its own TempDir, so no file carries over
 * from one test to the next.
 */
#include "runtime/settings/ConfigFileLoader.h"

#include <gtest/gtest.h>

#include "runtime/settings/SettingsTestSupport.h"

namespace tolva {
namespace {

using testing::Environment;
using testing::loadIn;
using testing::startupFailureMessage;
using testing::TempDir;

// The value of key "k" after loading the directory.
std::optional<std::string> k(const TempDir& dir, std::vector<std::string> args = {}, Environment env = {}) {
  // Loads afresh on every call, so files written or removed since the previous call count. The
  // result is nullopt when no loaded source sets k.
  return loadIn(dir, std::move(args), std::move(env)).get("k");
}

// The earlier files stay in place at each step, so a changed value shows that the new place
// outranks all those before it: the working directory, then config/, then the sub-directories of
// config/, with a before b.
TEST(ConfigFileLoaderTest, LaterPlacesTakePrecedence) {
  TempDir dir;
  dir.write("application.properties", "k=wd\n");
  EXPECT_EQ(k(dir), "wd");
  dir.write("config/application.properties", "k=config\n");
  EXPECT_EQ(k(dir), "config");
  dir.write("config/a/application.properties", "k=config-a\n");
  EXPECT_EQ(k(dir), "config-a");
  // This file is YAML and the one in config/a is a properties file. It still wins, because the
  // place is compared before the format.
  dir.write("config/b/application.yml", "k: config-b\n");
  EXPECT_EQ(k(dir), "config-b");
  // Only immediate sub-directories of config/ are places.
  dir.write("config/c/deeper/application.properties", "k=deeper\n");
  EXPECT_EQ(k(dir), "config-b");
}

// All four files end up side by side in one directory, added from the weakest format to the
// strongest, so each step shows the new file beating those already there.
TEST(ConfigFileLoaderTest, WithinAPlacePropertiesWinOverXmlOverYmlOverYaml) {
  TempDir dir;
  dir.write("application.yaml", "k: yaml\n");
  EXPECT_EQ(k(dir), "yaml");
  dir.write("application.yml", "k: yml\n");
  EXPECT_EQ(k(dir), "yml");
  dir.write("application.xml", "<properties><entry key=\"k\">xml</entry></properties>");
  EXPECT_EQ(k(dir), "xml");
  dir.write("application.properties", "k=properties\n");
  EXPECT_EQ(k(dir), "properties");
}

TEST(ConfigFileLoaderTest, ProfileFilesTakePrecedenceOverAllPlainFiles) {
  TempDir dir;
  dir.write("config/application.properties", "k=plain\nspring.profiles.active=dev\n");
  // The profile file lies in the working directory and the plain one in config/, which is the
  // stronger place. The result dev shows that being a profile file counts before the place.
  dir.write("application-dev.yml", "k: dev\n");
  EXPECT_EQ(k(dir), "dev");
  dir.write("config/application-dev.properties", "k=config-dev\n");
  EXPECT_EQ(k(dir), "config-dev");
  // A later profile wins; the arguments choose the profiles over the files.
  dir.write("application-live.properties", "k=live\n");
  // With dev,live the value is live, although config/application-dev.properties lies in a later
  // place than application-live.properties. The order of the profiles counts first, and the place
  // decides only between files of the same profile.
  EXPECT_EQ(k(dir, {"--spring.profiles.active=dev,live"}), "live");
  EXPECT_EQ(k(dir, {"--spring.profiles.active=live,dev"}), "config-dev");
  EXPECT_EQ(k(dir, {}, {{"SPRING_PROFILES_ACTIVE", "live"}}), "live");
}

TEST(ConfigFileLoaderTest, WithoutActiveProfilesTheDefaultProfileIsRead) {
  TempDir dir;
  dir.write("application.properties", "k=plain\n");
  dir.write("application-default.properties", "k=default\n");
  dir.write("application-other.properties", "k=other\n");
  EXPECT_EQ(k(dir), "default");
  EXPECT_EQ(k(dir, {"--spring.profiles.default=other"}), "other");
  // Naming an active profile turns the default profile off, even when no file exists for that
  // name, so k falls back to the plain file.
  EXPECT_EQ(k(dir, {"--spring.profiles.active=none"}), "plain");
}

TEST(ConfigFileLoaderTest, DocumentsActivatedOnAProfileCountOnlyWhenItIsActive) {
  TempDir dir;
  // One file holds three documents, and a later one that applies overrides an earlier one. With
  // dev or test active the second replaces k; with live alone the third applies, but it sets only
  // n, so k stays plain.
  dir.write("application.yml",
            "k: plain\n"
            "---\n"
            "spring.config.activate.on-profile: dev | test\n"
            "k: dev-or-test\n"
            "---\n"
            "spring:\n  config:\n    activate:\n      on-profile: \"!dev & !(test)\"\n"
            "n: neither\n");
  EXPECT_EQ(k(dir, {"--spring.profiles.active=dev"}), "dev-or-test");
  EXPECT_EQ(k(dir, {"--spring.profiles.active=test,live"}), "dev-or-test");
  EXPECT_EQ(k(dir, {"--spring.profiles.active=live"}), "plain");
  EXPECT_EQ(loadIn(dir, {"--spring.profiles.active=live"}).get("n"), "neither");
  // With dev active, !dev is false and the third document is dropped whole, so n is unset rather
  // than empty.
  EXPECT_EQ(loadIn(dir, {"--spring.profiles.active=dev"}).get("n"), std::nullopt);
  // The expression ends after & with no operand. That stops the load; it does not merely count as
  // a condition that is not met.
  dir.write("config/application.properties", "spring.config.activate.on-profile=dev &\nk=bad\n");
  EXPECT_EQ(startupFailureMessage([&] { loadIn(dir); }), "Malformed profile expression 'dev &'");
}

TEST(ConfigFileLoaderTest, ConfigNameChangesTheBaseName) {
  TempDir dir;
  dir.write("application.properties", "k=application\n");
  dir.write("config/tolva.properties", "k=tolva\n");
  dir.write("other.yml", "k: other\n");
  EXPECT_EQ(k(dir, {}, {{"SPRING_CONFIG_NAME", "tolva,other"}}), "tolva");  // a later place wins first
  dir.write("config/other.yml", "k: config-other\n");
  EXPECT_EQ(k(dir, {"--spring.config.name=tolva"}), "tolva");
  // Both names now have a file in config/, so the place no longer decides and the later name in
  // the list wins. It does so although other is a .yml file and tolva a .properties file: the
  // order of names counts before the format.
  EXPECT_EQ(k(dir, {}, {{"SPRING_CONFIG_NAME", "tolva,other"}}), "config-other");
  // The given name replaces application, so application.properties is not read and k has no value.
  EXPECT_EQ(k(dir, {"--spring.config.name=nothing"}), std::nullopt);
}

TEST(ConfigFileLoaderTest, ConfigLocationReplacesThePlacesAndAdditionalLocationAddsToThem) {
  TempDir dir;
  dir.write("application.properties", "k=wd\nwd=yes\n");
  dir.write("elsewhere/application.properties", "k=elsewhere\n");
  dir.write("one/file.yml", "k: file\n");
  // A location that ends in a slash is a directory searched for files with the base name; one such
  // as one/file.yml is read as that very file.
  EXPECT_EQ(k(dir, {"--spring.config.location=elsewhere/"}), "elsewhere");
  // Only the working directory's file sets wd. Its absence shows that the usual places are not
  // read at all, where a check of k alone could mean that they were just outranked.
  EXPECT_EQ(loadIn(dir, {"--spring.config.location=elsewhere/"}).get("wd"), std::nullopt);
  EXPECT_EQ(k(dir, {"--spring.config.location=elsewhere/,one/file.yml"}), "file");
  // The two locations are swapped against the case before, and so is the winner: the last in the
  // list takes precedence. The file: prefix does not change what the location means.
  EXPECT_EQ(k(dir, {"--spring.config.location=one/file.yml,file:elsewhere/"}), "elsewhere");
  EXPECT_EQ(k(dir, {"--spring.config.location=" + (dir.path() / "one/file.yml").string()}), "file");
  Settings added = loadIn(dir, {"--spring.config.additional-location=optional:elsewhere/"});
  EXPECT_EQ(added.get("k"), "elsewhere");
  EXPECT_EQ(added.get("wd"), "yes");
  // The built-in document stays below whatever the locations are.
  EXPECT_EQ(loadIn(dir, {"--spring.config.location=elsewhere/"}).get("logging.level.root"), "false");
}

TEST(ConfigFileLoaderTest, ImportsTakePrecedenceOverWhatImportsThem) {
  TempDir dir;
  // The chain runs from this file to extra/more.properties, on to extra/deeper/, and back to
  // extra/more.properties. Each relative path starts at the directory of the importing file, so
  // deeper/ means extra/deeper/. The import that closes the circle must neither loop nor lift
  // k=more above k=deeper, and the absent optional file is passed over.
  dir.write("application.yml", "k: main\nspring:\n  config:\n    import:\n      - extra/more.properties\n      - optional:absent.yml\n");
  dir.write("extra/more.properties", "k=more\nspring.config.import=deeper/\n");
  dir.write("extra/deeper/application.properties", "k=deeper\nspring.config.import=../more.properties\n");
  EXPECT_EQ(k(dir), "deeper");
  dir.write("outside.properties", "k=outside\n");
  // An import given as an argument ranks above the files and all that they import, so outside
  // beats deeper.
  EXPECT_EQ(k(dir, {"--spring.config.import=outside.properties"}), "outside");
}

TEST(ConfigFileLoaderTest, ImportAndProfilePlaceholdersResolveAgainstEverySourceLoadedSoFar) {
  TempDir dir;
  dir.write("sub/a.properties", "k=imported\n");
  const std::string home = dir.path().string();
  struct Case {
    std::string application;  // application.yml in the working directory
    std::vector<std::string> args;
    Environment environment;
  };
  // None of these application.yml texts sets k, so the value imported can come only from
  // sub/a.properties, which proves that the placeholder gave the right path. In the fifth row
  // IMPDIR is set below the line that uses it: the whole document is known before its import is
  // resolved.
  const std::vector<Case> cases = {
      {"spring.config.import: ${IMPFILE}\n", {}, {{"IMPFILE", "sub/a.properties"}}},
      {"spring.config.import: ${HOME}/sub/a.properties\n", {}, {{"HOME", home}}},
      {"spring.config.import: ${IMPFILE}\n", {"--IMPFILE=sub/a.properties"}, {}},
      {"spring.config.import: ${imp.file}\n",
       {},
       {{"SPRING_APPLICATION_JSON", R"({"imp":{"file":"sub/a.properties"}})"}}},
      {"spring.config.import: ${IMPDIR}/a.properties\nIMPDIR: sub\n", {}, {}},
      {"spring.config.import: ${IMPDIR:sub}/a.properties\n", {}, {}},
      // The outside sources take precedence over the file's own value.
      {"spring.config.import: ${IMPDIR}/a.properties\nIMPDIR: wrong\n", {}, {{"IMPDIR", "sub"}}},
  };
  for (const auto& c : cases) {
    dir.write("application.yml", c.application);
    EXPECT_EQ(k(dir, c.args, c.environment), "imported") << c.application;
  }
  // A file read before: the working directory comes before its config directory.
  std::filesystem::remove(dir.path() / "application.yml");
  // The path ../sub is taken from config/, where the import stands, and not from the directory of
  // the file that sets impdir. Taken from there it would point outside the temporary directory.
  dir.write("application.properties", "impdir=../sub\n");
  dir.write("config/application.yml", "spring.config.import: ${impdir}/a.properties\n");
  EXPECT_EQ(k(dir), "imported");
  // Left in place, this file would still import k=imported from a stronger place and hide the
  // values that the next step compares.
  std::filesystem::remove(dir.path() / "config/application.yml");

  // PP is resolved before the profile expression is evaluated: dev matches the active profile,
  // live does not. With PP unset the load fails instead of skipping the document.
  dir.write("application.yml", "k: plain\n---\nspring.config.activate.on-profile: ${PP}\nk: on-profile\n");
  EXPECT_EQ(k(dir, {"--spring.profiles.active=dev"}, {{"PP", "dev"}}), "on-profile");
  EXPECT_EQ(k(dir, {"--spring.profiles.active=dev"}, {{"PP", "live"}}), "plain");
  EXPECT_EQ(startupFailureMessage([&] { loadIn(dir); }),
            "Could not resolve placeholder 'PP' in value \"${PP}\"");
}

TEST(ConfigFileLoaderTest, ExtensionHintNamesTheFormatOfAFile) {
  TempDir dir;
  dir.write("x/file.txt", "k=hinted\n");
  dir.write("x/file-dev.txt", "k=hinted-dev\n");
  dir.write("x/yaml.conf", "k: yaml\n");
  dir.write("x/looks.yml", "k=properties after all\n");
  // The bracketed hint is not part of the file name: x/file.txt is opened and parsed as
  // properties.
  EXPECT_EQ(k(dir, {"--spring.config.import=x/file.txt[.properties]"}), "hinted");
  EXPECT_EQ(k(dir, {"--spring.config.location=x/yaml.conf[.yaml]"}), "yaml");
  // The hint also overrides a known extension. The content of x/looks.yml is properties syntax,
  // and it is read as such.
  EXPECT_EQ(k(dir, {"--spring.config.additional-location=optional:file:x/looks.yml[.properties]"}),
            "properties after all");
  // The profile goes before the real extension, which gives x/file-dev.txt, and the variant is
  // parsed in the hinted format too.
  EXPECT_EQ(k(dir, {"--spring.config.import=x/file.txt[.properties]", "--spring.profiles.active=dev"}), "hinted-dev");
  EXPECT_NO_THROW(loadIn(dir, {"--spring.config.import=optional:x/absent.txt[.yml]"}));
  dir.write("application.yml", "spring.config.import: x/file.txt[.properties]\n");
  EXPECT_EQ(k(dir), "hinted");
  std::filesystem::remove(dir.path() / "application.yml");
  // These hints fail in three ways: a format that is not known, a dot with no name, and a format
  // without its dot. The message quotes the location with its hint.
  for (const std::string location : {"x/file.txt[.txt]", "x/file.txt[.]", "x/file.txt[properties]"}) {
    EXPECT_EQ(startupFailureMessage([&] { loadIn(dir, {"--spring.config.import=" + location}); }),
              "The configuration location '" + location + "' has no known file extension "
              "(.properties, .xml, .yml, .yaml)");
  }
  // A hint gives the format of one file, so a directory cannot carry it. Searching with rfind from
  // position 0 can match only at the start, so the check fixes the beginning of the message and
  // leaves the reason after it open.
  EXPECT_EQ(startupFailureMessage([&] { loadIn(dir, {"--spring.config.import=x/[.properties]"}); })
                .rfind("The configuration location 'x/[.properties]' cannot be used: ", 0),
            0u);
}

TEST(ConfigFileLoaderTest, ImportedFilesHaveProfileVariantsAboveThem) {
  TempDir dir;
  dir.write("application.properties", "spring.config.import=extra/more.yml\nk=main\nspring.profiles.active=dev\n");
  dir.write("extra/more.yml", "k: more\nm: more\n");
  dir.write("extra/more-dev.yml", "m: more-dev\n");
  dir.write("application-dev.properties", "k=dev\n");
  Settings s = loadIn(dir);
  EXPECT_EQ(s.get("m"), "more-dev");
  // The value of k passes through three ranks: main is overridden by the imported more, and that
  // by application-dev.properties. Profile files of the main place thus outrank imports of a plain
  // file.
  EXPECT_EQ(s.get("k"), "dev");
  EXPECT_EQ(loadIn(dir, {"--spring.profiles.active=live"}).get("m"), "more");
}

TEST(ConfigFileLoaderTest, MissingLocationsFailUnlessOptional) {
  TempDir dir;
  EXPECT_EQ(startupFailureMessage([&] { loadIn(dir, {"--spring.config.location=absent/"}); }),
            "The configuration location 'absent/' does not exist");
  // For a file the message gives the full path it resolved to, while for a directory it repeats
  // the location as it was written.
  EXPECT_EQ(startupFailureMessage([&] { loadIn(dir, {"--spring.config.import=absent.yml"}); }),
            "The configuration file '" + (dir.path() / "absent.yml").string() + "' does not exist");
  EXPECT_NO_THROW(loadIn(dir, {"--spring.config.location=optional:absent/;optional:absent.yml"}));
  dir.write("application.yml", "spring.config.import: missing.properties\n");
  EXPECT_THROW(loadIn(dir), StartupFailure);
}

TEST(ConfigFileLoaderTest, LocationFormsThisProgramCannotHaveFail) {
  TempDir dir;
  // The prefix optional: excuses a location that is absent, not a form that is unsupported, so
  // optional:configtree:/x/ fails like the others.
  for (std::string location : {"configtree:/etc/config/", "optional:configtree:/x/", "http://example.invalid/a.yml",
                               "classpath:/other.yml", "classpath:/config/"}) {
    std::string message = startupFailureMessage([&] { loadIn(dir, {"--spring.config.import=" + location}); });
    EXPECT_EQ(message.rfind("The configuration location '" + location + "' cannot be used: ", 0), 0u) << message;
  }
  // No such file exists here, yet the message is about the extension: the format is settled before
  // the file is looked for.
  EXPECT_EQ(startupFailureMessage([&] { loadIn(dir, {"--spring.config.location=settings.conf"}); }),
            "The configuration location 'settings.conf' has no known file extension "
            "(.properties, .xml, .yml, .yaml)");
  dir.write("application.properties", "spring.config.import=configtree:/run/secrets/\n");
  EXPECT_EQ(startupFailureMessage([&] { loadIn(dir); }).rfind("The configuration location 'configtree:/run/secrets/' cannot be used: ", 0), 0u);
  std::filesystem::remove(dir.path() / "application.properties");
  // The built-in document is the class path's one resource; optional class-path places hold nothing.
  EXPECT_NO_THROW(loadIn(dir, {"--spring.config.location=classpath:/,optional:classpath:/config/,"
                               "classpath:application.yml"}));
}

TEST(ConfigFileLoaderTest, FilesThatCannotBeReadOrParsedFail) {
  struct Case {
    std::string file, content;
  };
  const std::vector<Case> cases = {
      {"application.yml", "k: [unclosed\n"},
      {"config/application.properties", "k=\\u00zz\n"},
      {"config/x/application.xml", "<properties><entry key='k'>"},
  };
  for (const auto& c : cases) {
    // A fresh directory for each case keeps the broken file of one case from causing the failure
    // expected of the next.
    TempDir dir;
    auto path = dir.write(c.file, c.content);
    std::string message = startupFailureMessage([&] { loadIn(dir); });
    EXPECT_EQ(message.rfind("Cannot read " + path.string() + ": ", 0), 0u) << message;
  }
  TempDir dir;
  // The name has a known extension and the path exists, but it is a directory, so reading it as a
  // file must fail.
  std::filesystem::create_directories(dir.path() / "dir.yml");
  EXPECT_THROW(loadIn(dir, {"--spring.config.import=dir.yml"}), StartupFailure);
}

}  // namespace
}  // namespace tolva
