/*
 * Builds hash and text from the same three fields in the same order; the date contributes its own
 * hashCode() and toString().
 */
#include "model/Export.h"

#include "model/RecordHash.h"
#include "model/RecordText.h"

namespace tolva {

std::int32_t Export::hashCode() const {
  return RecordHash().add(globalFileId_).add(generationDate_).add(description_).value();
}

std::string Export::toString() const {
  return RecordText("Export")
      .add("globalFileId", globalFileId_)
      .add("generationDate", generationDate_)
      .add("description", description_)
      .str();
}

}  // namespace tolva
