#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolva {

// One hit of an answer: its id and its details as XML text, kept exactly as received.
class Sanction {
 public:
  // An empty hit: both fields absent.
  Sanction() = default;

  const std::optional<std::int64_t>& getId() const { return id_; }
  const std::optional<std::string>& getXml() const { return xml_; }
  void setId(std::optional<std::int64_t> id) { id_ = id; }
  void setXml(std::optional<std::string> xml) { xml_ = std::move(xml); }

  // True when `other` is a hit with the same field values; false when it is absent.
  bool equals(const Sanction* other) const { return other && *this == *other; }
  // A value of any other type never equals a hit.
  template <class Other>
  bool equals(const Other*) const { return false; }
  bool operator==(const Sanction&) const = default;

  // The hash over id, xml.
  std::int32_t hashCode() const;
  // "Sanction(id=..., xml=...)", absent fields as null.
  std::string toString() const;

 private:
  std::optional<std::int64_t> id_;
  std::optional<std::string> xml_;
};

}  // namespace tolva
