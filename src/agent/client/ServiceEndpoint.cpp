#include "agent/client/ServiceEndpoint.h"

#ifndef TOLVA_SERVICE_URL_VALUE
#error "TOLVA_SERVICE_URL_VALUE must be defined by the build"
#endif

namespace tolva {

const char* builtInServiceUrl() { return TOLVA_SERVICE_URL_VALUE; }

// A build with its own trust anchor compiles a generated source that defines it instead.
#ifndef TOLVA_SERVICE_CA_EMBEDDED
const char* builtInServiceCa() { return ""; }
#endif

}  // namespace tolva
