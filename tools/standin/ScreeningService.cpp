/*
 * Answers one screening query in stages, any of which can end it early: the key check, the content
 * type, the shape of the JSON. Only then is the bundled list scanned from start to end. A refusal
 * carries just a status, while an accepted query gets both its fields echoed beside the hits.
 */
#include "ScreeningService.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <nlohmann/json.hpp>

#include "SanctionsList.h"

namespace tolva::standin {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kAuthorization = "Authorization";
constexpr std::string_view kScheme = "ApiKey ";

std::array<unsigned char, 32> digest(std::string_view text) {
  std::array<unsigned char, 32> out{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
  return out;
}

// The result is a view into the caller's text, so it must not outlive it.
std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  // Blank or empty text has to stop here, as substr would throw on a start of npos.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool isJsonContentType(const std::string& value) {
  // Parameters are cut off first: "application/json; charset=utf-8" leaves "application/json".
  // Without a semicolon, find gives npos and the whole value is kept.
  std::string_view type = trim(std::string_view(value).substr(0, value.find(';')));
  return equalsIgnoringCase(type, "application/json");
}

// A text or null member of the query; anything else makes the query unreadable.
bool readField(const Json& query, const char* name, Json& out) {
  auto it = query.find(name);
  if (it == query.end() || it->is_null()) {
    out = nullptr;
    return true;
  }
  if (!it->is_string()) return false;
  out = *it;
  return true;
}

}  // namespace

ScreeningService::ScreeningService(const std::string& apiKey) : keyDigest_(digest(apiKey)) {}

bool ScreeningService::authorised(const httplib::Request& request) const {
  const std::string header(kAuthorization);
  // A repeated header is refused, since reading the value would consider just one of the copies.
  if (request.get_header_value_count(header) != 1) return false;
  const std::string value = request.get_header_value(header);
  if (value.size() < kScheme.size() || value.compare(0, kScheme.size(), kScheme) != 0) return false;
  // Digests of equal length compared in constant time: neither the key's bytes nor its
  // length leak through the answer's timing.
  const auto given = digest(std::string_view(value).substr(kScheme.size()));
  return CRYPTO_memcmp(given.data(), keyDigest_.data(), given.size()) == 0;
}

Answer ScreeningService::query(const httplib::Request& request) const {
  if (!authorised(request)) return {401, "", ""};
  if (!isJsonContentType(request.get_header_value("Content-Type"))) return {415, "", ""};

  // With exceptions off, malformed text gives a discarded value, which fails the is_object test
  // below.
  Json query = Json::parse(request.body, nullptr, /*allow_exceptions=*/false);
  Json searchParam;
  Json searchValue;
  // The object test must come first: find on an array reports nothing found, so "[]" would pass as
  // a query with two null fields.
  if (!query.is_object() || !readField(query, "searchParam", searchParam) ||
      !readField(query, "searchValue", searchValue)) {
    return {400, "", ""};
  }

  Json hits = Json::array();
  // A null or absent value still gets a 200, with no hits.
  if (searchValue.is_string()) {
    const std::string wanted = searchValue.get<std::string>();
    for (const ListedEntry& entry : kSanctionsList) {
      // The scan goes on after a match, so " ivan fictitious" yields entries 1001 and 1002.
      if (equalsIgnoringCase(trim(wanted), entry.name)) {
        hits.push_back(Json{{"id", entry.id}, {"xml", std::string(entry.xml)}});
      }
    }
  }

  Json answer;
  answer["provider"] = "tolva-standin";
  answer["sanctionsQueryRequest"] = Json{{"searchParam", searchParam}, {"searchValue", searchValue}};
  // Taken before hits is moved from below.
  answer["hitCount"] = hits.size();
  answer["export"] = Json{{"globalFileId", 1},
                          {"generationDate", "2024-10-01T12:00:00+02:00"},
                          {"description", "Tolva stand-in list (fictional entries)"}};
  answer["sanctions"] = std::move(hits);
  return {200, "application/json",
          answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

}  // namespace tolva::standin
