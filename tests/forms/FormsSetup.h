#pragma once

#include "forms/Forms.h"
#include "forms/ScriptedAnswers.h"
#include "forms/WindowFlags.h"

namespace qb::forms::test {

// The runtime as a test sets it up: scripted answers and flags in memory.
struct FormsSetup {
  ScriptedAnswers ui;
  MemoryWindowFlags flags;
  Forms forms{ui, flags};
};

}  // namespace qb::forms::test
