#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/config/FieldListMap.h"
#include "runtime/settings/PropertySources.h"

namespace tolva {

// Where a setting falls below tolva.mx-configs.list: the field-list name as written (lower
// case for environment variables) and, for one item of a list, its index.
struct FieldListKey {
  std::string name;
  std::optional<std::size_t> index;
};

// The field-list key of a setting, or nothing for any other key. Case and dashes do not
// matter in "tolva.mx-configs.list"; `environmentName` reads TOLVA_MXCONFIGS_LIST_BIC_0 as
// bic[0].
std::optional<FieldListKey> fieldListKeyOf(std::string_view key, bool environmentName);

// The field lists (the settings below tolva.mx-configs.list) in the order their names are first met (sources in precedence order, each
// in its own order), each list taken whole from the first source that gives it: its items
// in index order, or one text split at commas and trimmed. Placeholders are resolved.
// Throws StartupFailure for items that do not count up from [0] without a gap.
std::vector<FieldListMap::Entry> bindFieldLists(const settings::PropertySources& sources);

}  // namespace tolva
