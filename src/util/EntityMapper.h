#pragma once

#include <memory>

#include "util/XmlUtil.h"

namespace tolva {

// Maps answer XML onto the records. Made at start-up with an XmlUtil of its own; no
// command uses it yet, so it offers no operations.
class EntityMapper {
 public:
  explicit EntityMapper(std::unique_ptr<XmlUtil> xmlUtil) : xmlUtil_(std::move(xmlUtil)) {}

  // The XML utility object this mapper owns.
  const XmlUtil& getXmlUtil() const { return *xmlUtil_; }

 private:
  std::unique_ptr<XmlUtil> xmlUtil_;
};

}  // namespace tolva
