// James Clark's xmltest cases (part of the W3C XML conformance suite), read in place from the
// directory given at configure time: every standalone not-well-formed case must fail, every
// standalone valid case must parse, and on those the schema read from an element equals the
// schema of the element written out and parsed again.
#include "util/XmlUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/json/Utf8.h"

namespace tolva {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file as text: files that begin with a UTF-16 byte-order mark are decoded as UTF-16 (the
// mark is the decoder's, not part of the text), every other file is taken as UTF-8.
std::string readText(const fs::path& path) {
  std::string bytes = readBytes(path);
  if (bytes.size() < 2) return bytes;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  const bool little = b0 == 0xFF && b1 == 0xFE;
  const bool big = b0 == 0xFE && b1 == 0xFF;
  if (!little && !big) return bytes;
  std::string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    char32_t unit = static_cast<char32_t>(hi << 8 | lo);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      auto lo2 = static_cast<unsigned char>(bytes[little ? i + 2 : i + 3]);
      auto hi2 = static_cast<unsigned char>(bytes[little ? i + 3 : i + 2]);
      char32_t low = static_cast<char32_t>(hi2 << 8 | lo2);
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    json::appendUtf8(text, unit);
  }
  return text;
}

std::vector<fs::path> casesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

fs::path suite() { return fs::path(TOLVA_XMLCONF_DIR); }

#define SKIP_WITHOUT_SUITE()                                                                  \
  if (std::string(TOLVA_XMLCONF_DIR).empty()) {                                               \
    GTEST_SKIP() << "TOLVA_XMLCONF_DIR is not set: configure with "                           \
                    "-DTOLVA_XMLCONF_DIR=<xmltest directory> to run the conformance cases";   \
  }

TEST(XmlUtilConformanceTest, EveryNotWellFormedStandaloneCaseFails) {
  SKIP_WITHOUT_SUITE();
  // Every case passes with the parser as configured; 140 and 141 fail because names follow
  // XML 1.0 as it stood before its fifth edition.
  const auto files = casesIn(suite() / "not-wf" / "sa");
  ASSERT_FALSE(files.empty()) << suite();
  for (const auto& file : files) {
    std::ostringstream out, err;
    Console console(out, err);
    XmlUtil xml(console);
    bool failed = false;
    try {
      xml.parse(readText(file));
    } catch (const XmlParseFailure&) {
      failed = true;
    }
    EXPECT_TRUE(failed) << file;
    if (!failed) continue;
    const std::string line = err.str();
    EXPECT_EQ(line.rfind("[Fatal Error] :", 0), 0u) << file << ": " << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << file << ": " << line;
    EXPECT_EQ(out.str(), "") << file;
  }
}

TEST(XmlUtilConformanceTest, EveryValidStandaloneCaseParses) {
  SKIP_WITHOUT_SUITE();
  const auto files = casesIn(suite() / "valid" / "sa");
  ASSERT_FALSE(files.empty()) << suite();
  for (const auto& file : files) {
    std::ostringstream out, err;
    Console console(out, err);
    XmlUtil xml(console);
    EXPECT_NO_THROW(xml.parse(readText(file))) << file << ": " << err.str();
    EXPECT_EQ(err.str(), "") << file;
  }
}

TEST(XmlUtilConformanceTest, WrittenSchemaOfEveryElementOfTheValidCases) {
  SKIP_WITHOUT_SUITE();
  const auto files = casesIn(suite() / "valid" / "sa");
  ASSERT_FALSE(files.empty()) << suite();
  std::ostringstream out, err;
  Console console(out, err);
  XmlUtil xml(console);
  auto outcome = [&err](auto question) {
    err.str("");
    std::string result;
    try {
      result = question();
    } catch (const Failure& f) {
      result = f.toString();
    }
    return result + " | " + err.str();
  };
  for (const auto& file : files) {
    const XmlDocument document = xml.parse(readText(file));
    for (const auto& element : xml.evaluateXpathExpressionAsNodelist(document, "//*")) {
      const std::optional<XmlNode> node = element;
      EXPECT_EQ(outcome([&] { return xml.extractWrittenSchema(node); }),
                outcome([&] { return xml.extractSchema(xml.nodeToString(node)); }))
          << file << " at " << element.name();
    }
  }
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace tolva
