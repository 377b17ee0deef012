#pragma once

#include <filesystem>
#include <string>

// Handing a sent message to the profile's submission program: a sendmail-compatible command
// that reads the message on its standard input and takes the recipients from its headers
// ("msmtp -t", "sendmail -t -oi").
namespace qb::maildir {

// Runs the command line (split into words as a shell would split them, but never run through
// a shell) with the message file's bytes on its standard input. Throws PlatformError naming
// the program and what it wrote to its standard error when the command cannot be parsed or
// started, or when it does not exit with status 0.
void SubmitMessage(const std::string& commandLine, const std::filesystem::path& message);

}  // namespace qb::maildir
