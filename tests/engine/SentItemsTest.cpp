/*
 * Checks that processing sent items strips attachments only from mails in the stores listed under
 * the store-warning settings, and leaves an info file in each mail that lost something. It also
 * checks that nothing is touched when no store is listed, or when the call's first flag is off and
 * its second on. Each test delivers mails through the swap-out fixture, registers the sent
 * folder's store by its id, calls ProcessSentItems and rereads the mails from disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SentItems.h"
#include "engine/SwapOutFixture.h"

namespace qb::test {
namespace {

using Names = std::vector<std::string>;

class SentItemsTest : public SwapOutFixture {};

TEST_F(SentItemsTest, TheListedStoresSentMailsLoseTheirAttachments) {
  auto sent = deliver(
      receivedMail("Sent 1", {{.name = "a.pdf", .bytes = "x"}, {.name = "b.doc", .bytes = "y"}}),
      ".Sent Items");
  deliver(receivedMail("Sent 2", {{.name = "c.pdf", .bytes = "z"}}), ".Sent Items");
  deliver(receivedMail("Sent 3", {}), ".Sent Items");
  deliver(receivedMail("Received", {{.name = "d.pdf", .bytes = "w"}}));
  // Stores holds how many stores are listed and Store1 the first of them, so with a count of 1
  // only this store's sent mails are processed.
  const std::string storeId = sent->Parent()->StoreID();
  ctx->settings.set("General\\StoreWarning", "Stores", "1");
  ctx->settings.set("General\\StoreWarning", "Store1", storeId);
  ProcessSentItems(*ctx, true, false);
  // What went is recorded in the mail, as any deletion of attachments is.
  EXPECT_EQ(attachmentNames(reread("Sent 1")), Names{"Quillbox.txt"}) << ctx->state.errorText;
  EXPECT_EQ(attachmentNames(reread("Sent 2")), Names{"Quillbox.txt"});
  // A mail without attachments gets no info file, because nothing was removed from it.
  EXPECT_TRUE(attachmentNames(reread("Sent 3")).empty());
  // The received mail, outside the sent folder, keeps its attachment.
  EXPECT_EQ(attachmentNames(reread("Received")), Names{"d.pdf"});
  EXPECT_FALSE(ctx->state.cancel);

  bool statusShown = false;
  // The status text must have been shown somewhere in the UI transcript during the run.
  for (const auto& shown : env->ui.transcript()) {
    if (shown.text == "Process E-Mails... ") statusShown = true;
  }
  EXPECT_TRUE(statusShown);
  EXPECT_EQ(ctx->settings.get("General", "frmStatus"), "") << "the status window is closed";
}

TEST_F(SentItemsTest, NothingHappensWithoutListedStoresOrWhenOnlyTrashIsAskedFor) {
  auto sent = deliver(receivedMail("Kept", {{.name = "a.pdf", .bytes = "x"}}), ".Sent Items");
  // No store is listed yet, so the run leaves the attachment in place.
  ProcessSentItems(*ctx, true, false);
  EXPECT_EQ(attachmentNames(reread("Kept")), Names{"a.pdf"});
  ctx->settings.set("General\\StoreWarning", "Stores", "1");
  ctx->settings.set("General\\StoreWarning", "Store1", sent->Parent()->StoreID());
  // With the store listed but the first flag off, the attachment still stays.
  ProcessSentItems(*ctx, false, true);
  EXPECT_EQ(attachmentNames(reread("Kept")), Names{"a.pdf"});
}

}  // namespace
}  // namespace qb::test
