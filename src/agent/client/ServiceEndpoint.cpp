/*
 * Returns the service address and CA file path defined by the build; without a CA definition the
 * path is empty.
 */
#include "agent/client/ServiceEndpoint.h"

#ifndef TOLVA_SERVICE_URL_VALUE
#error "TOLVA_SERVICE_URL_VALUE must be defined by the build"
#endif
#ifndef TOLVA_SERVICE_CA_FILE_VALUE
#define TOLVA_SERVICE_CA_FILE_VALUE ""
#endif

namespace tolva {

const char* builtInServiceUrl() { return TOLVA_SERVICE_URL_VALUE; }

const char* builtInServiceCaFile() { return TOLVA_SERVICE_CA_FILE_VALUE; }

}  // namespace tolva
