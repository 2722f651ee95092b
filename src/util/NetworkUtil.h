#pragma once

namespace tolva {

// Network helpers for incoming web requests. The program serves none, so it offers no
// operations; the component exists because the configuration declares it.
class NetworkUtil {
 public:
  NetworkUtil() = default;
};

}  // namespace tolva
