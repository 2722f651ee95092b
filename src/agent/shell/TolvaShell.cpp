/*
 * Implements the two shell commands and their registrations. mxAnalyser reads a directory entry by
 * entry and passes each text to the analyser, turning failures into a printed description and a
 * false result. queryApi sends one request through the client and prints the answer piece by
 * piece, letting failures out to its caller. commandRegistrations wraps both in callbacks that
 * hold a pointer to this object, so the collaborators must be set before a callback runs.
 */
#include "agent/shell/TolvaShell.h"

#include <memory>
#include <optional>

#include "agent/client/TolvaClient.h"
#include "agent/shell/CommandGroup.h"
#include "agent/service/MxAnalyser.h"
#include "dto/SanctionsQueryRequest.h"
#include "dto/SanctionsQueryResponse.h"
#include "runtime/console/Colors.h"
#include "runtime/console/TerminalText.h"
#include "runtime/failure/Failure.h"
#include "runtime/files/FileSystem.h"

namespace tolva {

namespace {

// The service's multi-line texts (a description, a hit's XML) as shown; "null" when absent.
std::string shownOrNull(const std::optional<std::string>& text) {
  return text ? terminalText(*text, LineBreaks::Kept) : "null";
}

// Closes a listing that a failure left open; a failure of the closing is kept with the first.
void closeAfterFailure(std::unique_ptr<DirectoryListing>& listing, std::exception_ptr failure) {
  // Empty when the failure came before the listing was open, or after it was moved out for the
  // regular close.
  if (!listing) return;
  try {
    listing->close();
  } catch (...) {
    std::exception_ptr closing = std::current_exception();
    try {
      // Rethrown so that the first failure can be caught by type: only a Failure can take the
      // closing's failure along. For other types the closing's failure is dropped.
      std::rethrow_exception(failure);
    } catch (Failure& first) {
      first.addSuppressed(closing);
    } catch (...) {
    }
  }
  listing.reset();
}

}  // namespace

bool TolvaShell::mxAnalyser(const std::optional<std::string>& directory) {
  std::unique_ptr<DirectoryListing> listing;
  try {
    if (!directory) throw MissingValueFailure();
    listing = std::make_unique<DirectoryListing>(*directory);
    while (auto name = listing->next()) {
      // Read before the announcement, so an entry that cannot be read fails without its
      // "Initiating" line.
      std::string text = readUtf8File(listing->pathOf(*name));
      console_.println(std::string(color::kYellow) + "Initiating sanctions screening for: " +
                       color::kCyan + terminalText(*name) + color::kReset);
      // A failure here leaves the loop, and the entries after this one are not screened.
      mxAnalyser_->analyse(text);
    }
    // Closing after the last entry is inside the handler too; once tried it is not retried.
    std::unique_ptr<DirectoryListing> done = std::move(listing);
    // If this throws, listing is already empty, so closeAfterFailure returns at once and does not
    // close a second time.
    done->close();
    return true;
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    closeAfterFailure(listing, failure);
    // Decided after the closing, so the directory is released in this case too; the failure then
    // leaves without being printed.
    if (isExhaustion(failure)) std::rethrow_exception(failure);
    console_.errPrint(describeFailure(failure));
    return false;
  }
}

void TolvaShell::queryApi(const std::optional<std::string>& searchParam,
                          const std::optional<std::string>& searchValue) {
  SanctionsQueryRequest request;
  request.setSearchParam(searchParam);
  request.setSearchValue(searchValue);
  std::optional<SanctionsQueryResponse> response = tolvaClient_->sanctionsQuery(request);

  // Checked before the first line is printed, so an answer without an export shows nothing at all.
  if (!response || !response->getExport()) throw MissingValueFailure();
  const Export& exported = *response->getExport();
  console_.println(std::string(color::kYellow) + "Export: " + color::kCyan +
                   shownOrNull(exported.getDescription()) + color::kReset);
  const auto& date = exported.getGenerationDate();
  console_.println(std::string(color::kYellow) + "Published: " + color::kCyan +
                   (date ? date->toString() : std::string("null")) + color::kReset);
  const std::int32_t hits = response->getHitCount();
  console_.println(std::string(hits >= 1 ? color::kRed : color::kGreen) + "Hit count: " +
                   std::to_string(hits) + color::kReset);
  console_.println(std::string(color::kYellow) + "Details: " + color::kReset);

  // Unlike the export, a missing list is noticed only after the summary lines are out. An empty
  // list is fine and prints no details.
  if (!response->getSanctions()) throw MissingValueFailure();
  for (const auto& sanction : *response->getSanctions()) {
    // An absent entry ends the command, after the hits before it have been printed.
    if (!sanction) throw MissingValueFailure();
    console_.println(std::string(color::kCyan) + shownOrNull(sanction->getXml()) + color::kReset + "\n");
  }
}

std::vector<shell::CommandRegistration> TolvaShell::commandRegistrations() {
  const std::string group = groupNameOf("TolvaShell");
  auto option = [](const char* name, int position, std::optional<std::string> defaultValue) {
    shell::OptionSpec spec;
    spec.longNames = {name};
    spec.position = position;
    // An option is mandatory exactly when it has no default. This must be read before the next
    // line moves defaultValue away.
    spec.mandatory = !defaultValue;
    spec.defaultValue = std::move(defaultValue);
    return spec;
  };

  shell::CommandRegistration screen;
  screen.command = "screen mx";
  screen.group = group;
  screen.options = {option("directory", 0, ".")};
  // Captures this, so the TolvaShell has to outlive the registrations and their copies.
  screen.target = [this](const shell::BoundValues& values) {
    // false means that mxAnalyser has already described the failure on standard error, hence the
    // separate result for a reported failure.
    return mxAnalyser(values.getText("directory")) ? shell::CommandResult::empty()
                                                   : shell::CommandResult::reportedFailure();
  };

  shell::CommandRegistration query;
  query.command = "query api";
  query.group = group;
  query.options = {option("searchParam", 0, std::nullopt), option("searchValue", 1, std::nullopt)};
  query.target = [this](const shell::BoundValues& values) {
    queryApi(values.getText("searchParam"), values.getText("searchValue"));
    return shell::CommandResult::empty();
  };
  return {screen, query};
}

}  // namespace tolva
