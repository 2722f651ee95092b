/*
 * Hashes and prints both fields; id 1 without xml hashes to (59 + 1) * 59 + 43 = 3583.
 */
#include "model/Sanction.h"

#include "model/RecordHash.h"
#include "model/RecordText.h"

namespace tolva {

std::int32_t Sanction::hashCode() const { return RecordHash().add(id_).add(xml_).value(); }

std::string Sanction::toString() const {
  return RecordText("Sanction").add("id", id_).add("xml", xml_).str();
}

}  // namespace tolva
