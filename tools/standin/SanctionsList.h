#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tolva::standin {

// One entry of the stand-in's bundled list: the name it is listed under and the details the
// service hands back as the hit's XML.
struct ListedEntry {
  std::int64_t id;
  std::string_view name;
  std::string_view xml;
};

// A small, entirely fictional list. "Ivan Fictitious" is listed twice, so that one query can
// give more than one hit.
inline constexpr std::array<ListedEntry, 5> kSanctionsList{{
    {1001, "Ivan Fictitious",
     "<sanctionEntity logicalId=\"1001\"><nameAlias wholeName=\"Ivan Fictitious\" "
     "firstName=\"Ivan\" lastName=\"Fictitious\"/><citizenship countryIso2Code=\"ZZ\"/>"
     "<remark>Fictional entry for testing only</remark></sanctionEntity>"},
    {1002, "Ivan Fictitious",
     "<sanctionEntity logicalId=\"1002\"><nameAlias wholeName=\"Ivan Fictitious\"/>"
     "<birthdate birthdate=\"1970-01-01\"/><remark>Fictional alias record</remark>"
     "</sanctionEntity>"},
    {2001, "Acme Shell Holdings",
     "<sanctionEntity logicalId=\"2001\"><nameAlias wholeName=\"Acme Shell Holdings\"/>"
     "<subjectType code=\"enterprise\"/><remark>Fictional company for testing only</remark>"
     "</sanctionEntity>"},
    {3001, "Olga Placeholder",
     "<sanctionEntity logicalId=\"3001\"><nameAlias wholeName=\"Olga Placeholder\"/>"
     "<remark>Fictional entry for testing only</remark></sanctionEntity>"},
    {4001, "Nowhere Trading & Co",
     "<sanctionEntity logicalId=\"4001\"><nameAlias wholeName=\"Nowhere Trading &amp; Co\"/>"
     "<subjectType code=\"enterprise\"/></sanctionEntity>"},
}};

}  // namespace tolva::standin
