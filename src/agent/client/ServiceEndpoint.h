#pragma once

// The screening service's address and trust anchor, fixed when the program is built.
// Each executable compiles ServiceEndpoint.cpp with its own values, so the production
// program and the test variant share every other source.
namespace tolva {

// Base address of the screening service: "https" and a host (a test build may add a port).
const char* builtInServiceUrl();

// PEM certificates to trust instead of the platform's store, compiled into the program
// (it reads no file for them at run time); empty for the platform's store.
const char* builtInServiceCa();

}  // namespace tolva
