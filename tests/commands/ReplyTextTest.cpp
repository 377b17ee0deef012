#include "commands/ReplyText.h"

#include <gtest/gtest.h>

#include <string>

namespace qb::test {
namespace {

// What a mail's writer wrote ends at the first quote marker, whatever its letter case.
TEST(ReplyText, EndsAtTheFirstQuoteMarkerInAnyCase) {
  struct Case {
    std::string body, reply;
  };
  const Case cases[] = {
      {"No quote at all.", "No quote at all."},
      {"See attached.\n---Original Message---\nattached", "See attached.\n-"},
      {"Anbei.\n---URSPRÜNGLICHE NACHRICHT---\nAnlage", "Anbei.\n-"},
      {"Anbei.\n---Ursprüngliche Nachricht---\nAnlage", "Anbei.\n-"},
      {"Hi\nGesendet: Montag\nSent: Monday", "Hi\nG"},
      {"Grüße, ÄÖÜ\nSENT: today", "Grüße, ÄÖÜ\nS"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetReply(c.body), c.reply) << c.body;
}

}  // namespace
}  // namespace qb::test
