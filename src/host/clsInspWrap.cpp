/*
 * Wraps each tracked mail, appointment or meeting window and routes its item's events to the
 * add-in's handlers. clsInspWraps creates a wrapper when clsInit reports such a window, attaches
 * the matching item kind and the window, gives it a 16-bit key and holds it in a map until the
 * window closes. Open inserts blanks, Send runs the pre-send check and may cancel, Reply, ReplyAll
 * and Forward mark the new response and start the check timer, and a change to a mail's To line
 * starts that timer again. Handlers swallow errors, and most run with the object-model prompts
 * off.
 */
#include "host/clsInspWrap.h"

#include "commands/CommandBar.h"
#include "commands/ManualCommands.h"
#include "engine/ItemTests.h"
#include "forms/MessageBox.h"
#include "host/ComAddIn.h"
#include "host/IgnoringErrors.h"
#include "host/Lifecycle.h"
#include "host/Messages.h"
#include "host/ResponseTracking.h"
#include "reply/ReplyForward.h"
#include "sendcheck/SendChecks.h"

namespace qb {

namespace {

using namespace std::chrono_literals;

// Runs a handler step with the object-model prompts off; event handlers ignore errors.
template <class Step>
void secured(AddinContext& ctx, Step&& step) {
  SetSecurity(ctx, "Off");
  // Prompts come back on whether or not the step threw.
  try {
    step();
  } catch (const std::exception&) {
  }
  SetSecurity(ctx, "On");
}

}  // namespace

bool IsMeetingItemClass(int itemClass) {
  // Counts every class value from olMeetingRequest to olMeetingResponseTentative inclusive.
  return itemClass >= ol::olMeetingRequest && itemClass <= ol::olMeetingResponseTentative;
}

clsInspWrap::clsInspWrap(ComAddIn& addin, clsInspWraps& owner) : addin_(addin), owner_(owner) {}

clsInspWrap::~clsInspWrap() = default;

AddinContext& clsInspWrap::ctx() {
  return addin_.context();
}

void clsInspWrap::connectItem(ol::ItemEvents& events) {
  // Open and Send are the events every item kind gets; setMailItem adds the mail-only ones.
  open_ = Connect(events.Open, [this] { Open(); });
  send_ = Connect(events.Send, [this](bool& cancel) { Send(cancel); });
}

void clsInspWrap::setMailItem(Ref<ol::MailItem> mail) {
  mail_ = std::move(mail);
  // item_ and mail_ share the object, so Send can prefer the mail check while item_ still serves
  // any kind.
  item_ = mail_;
  ol::ItemEvents& events = mail_->Events();
  connectItem(events);
  attachmentAdd_ = Connect(events.AttachmentAdd,
                           [this](Ref<ol::Attachment> attachment) { AttachmentAdd(attachment); });
  // The cancel flag of Reply, ReplyAll and Forward is left untouched, so a response is never
  // cancelled here.
  reply_ = Connect(events.Reply,
                   [this](Ref<ol::OutlookItem> response, bool&) { Respond(response, "Reply"); });
  replyAll_ = Connect(events.ReplyAll, [this](Ref<ol::OutlookItem> response, bool&) {
    Respond(response, "ReplyAll");
  });
  forward_ =
      Connect(events.Forward, [this](Ref<ol::OutlookItem> forward, bool&) { Forward(forward); });
  write_ = Connect(events.Write, [this](bool&) { Write(); });
  propertyChange_ =
      Connect(events.PropertyChange, [this](const std::string& name) { PropertyChange(name); });
}

void clsInspWrap::setAppointmentItem(Ref<ol::AppointmentItem> appointment) {
  appointment_ = std::move(appointment);
  item_ = appointment_;
  connectItem(appointment_->Events());
}

void clsInspWrap::setMeetingItem(Ref<ol::MeetingItem> meeting) {
  meeting_ = std::move(meeting);
  item_ = meeting_;
  connectItem(meeting_->Events());
}

void clsInspWrap::setInspector(Ref<ol::Inspector> inspector) {
  inspector_ = std::move(inspector);
  close_ = Connect(inspector_->Events().Close, [this] { InspectorClose(); });
}

void clsInspWrap::InitButton() {
  AddinContext& c = ctx();
  IgnoringErrors([&] {
    // Only mail windows on hosts below 12 get the classic bar: version 11 goes on, version 12
    // returns.
    if (c.state.hostMajorVersion >= 12 || !mail_) return;
    if (IsTemplate(c, mail_->EntryID())) return;
    m_objInspCmdBar = CreateInspectorCommandBar(c, inspector_, key_,
                                                inspector_->EditorType() == ol::olEditorWord);
    if (auto bars = inspector_->CommandBars()) {
      updateBar_ = Connect(bars->Events().OnUpdate, [this] {
        // Each update of the window's bars saves the bar position, ignoring errors.
        IgnoringErrors([&] { SaveInspectorBarPosition(ctx(), inspector_); });
      });
    }
  });
}

void clsInspWrap::Open() {
  AddinContext& c = ctx();
  secured(c, [&] {
    if (mail_) {
      // Mails get blanks only from host 13 on, appointments only with a MeetingStatus other than
      // 0, and meetings always.
      if (c.state.hostMajorVersion >= 13) InsertBlanks(c, mail_);
    } else if (appointment_) {
      if (appointment_->MeetingStatus() != 0) InsertBlanks(c, appointment_);
    } else if (meeting_) {
      InsertBlanks(c, meeting_);
    }
  });
}

void clsInspWrap::Send(bool& cancel) {
  AddinContext& c = ctx();
  secured(c, [&] {
    if (mail_) {
      // The check's answer becomes cancel, so true stops the send. The flag is true for mails and
      // false for other items.
      cancel = CheckBeforeSend(c, mail_, true);
    } else if (item_) {
      cancel = CheckBeforeSend(c, item_, false);
    }
  });
}

void clsInspWrap::AttachmentAdd(const Ref<ol::Attachment>& attachment) {
  AddinContext& c = ctx();
  IgnoringErrors([&] {
    // While reattachGuard is set, added attachments are not named.
    if (c.state.reattachGuard) return;
    if (!c.settings.getBool("Options", "OptionsCheckBoxInsertAttachmentsName")) return;
    InsertAttachmentsName_Click(c, inspector_, attachment);
  });
}

void clsInspWrap::Respond(const Ref<ol::OutlookItem>& response, const std::string& action) {
  AddinContext& c = ctx();
  secured(c, [&] {
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(response);
    // This window's mail is the original; the 100 ms delay lets the host finish building the
    // response before CheckInspectors reads it.
    if (mail && SaveAction(c, mail, mail_, action)) EnableTimer(c, 100ms);
  });
}

void clsInspWrap::Forward(const Ref<ol::OutlookItem>& forward) {
  AddinContext& c = ctx();
  secured(c, [&] {
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(forward);
    const bool perRecipient =
        c.settings.get("Recipients", "RecipientList").find(';') != std::string::npos;
    // The hint is about the forward's own editor, not the editor of the mail it came from.
    if (c.state.hostMajorVersion < 12 && perRecipient &&
        c.settings.getBool("General", "ShowSaveMailHint") && WordIsEditor(c, mail)) {
      // vbDefaultButton2 makes No the default, so pressing Enter does not open the help page.
      const int answer =
          MsgBox(c,
                 c.text("Damit die Programmeinstellungen angewandt werden,\r\n"
                        "müssen Sie nach der Empfängerauswahl die E-Mail speichern.\r\n\r\n"
                        "Mehr Informationen zu diesem Problem anzeigen?",
                        "To take settings effect you have to save this\r\n"
                        "e-mail after you have choosen a recipient.\r\n\r\n"
                        "Show more information to this problem?"),
                 forms::vbYesNo + forms::vbExclamation + forms::vbDefaultButton2, "Quillbox");
      if (answer == forms::vbYes) {
        c.platform.shell.open(c.text("https://www.korvex.de/quillbox/hilfe/weiterleiten.html",
                                     "https://www.korvex.com/quillbox/help/forward.html"));
      }
      // The hint appears once only: its flag is cleared whatever the answer.
      c.settings.setBool("General", "ShowSaveMailHint", false);
    }
    // With per-recipient settings the forward's recipients are not known yet; it is handled
    // when its To line changes.
    if (mail && SaveAction(c, mail, mail_, "Forward") && !perRecipient) EnableTimer(c, 100ms);
  });
}

void clsInspWrap::Write() {
  AddinContext& c = ctx();
  IgnoringErrors([&] {
    // Writes made by the add-in itself, while state.saving is set, are skipped. A user's save of a
    // stored mail drops that mail's EntryIDs entry; a mail with an empty ID removes nothing.
    if (c.state.saving || !mail_) return;
    const std::string entryId = mail_->EntryID();
    if (!entryId.empty()) c.settings.remove("EntryIDs", entryId);
  });
}

void clsInspWrap::PropertyChange(const std::string& name) {
  AddinContext& c = ctx();
  IgnoringErrors([&] {
    if (c.state.saving || name != "To" || !mail_) return;
    // Only a To change on a mail not yet processed starts the timer. This is how a forward held
    // back under per-recipient settings gets handled, with GetProperties then reading its current
    // recipients.
    if (!MailIsProcessed(c, mail_)) EnableTimer(c, 100ms);
  });
}

void clsInspWrap::InspectorClose() {
  AddinContext& c = ctx();
  secured(c, [&] {
    if (!mail_ || !IsProgramMail(c, mail_)) return;
    auto folder = mail_->Parent();
    auto drafts = c.application->Session()->GetDefaultFolder(ol::olFolderDrafts);
    // A program mail still in Drafts when its window closes loses its EntryIDs entry and is
    // destroyed. Folders are compared by display name.
    if (!folder || folder->Name() != drafts->Name()) return;
    c.settings.remove("EntryIDs", mail_->EntryID());
    Ref<ol::OutlookItem> item = mail_;
    DestroyItem(c, item);
  });
  // Keeps this wrapper alive until its own handler has returned.
  auto self = owner_.RemoveInspector(key_, this);
  // Every connection and reference is dropped, so once self goes out of scope the wrapper holds no
  // host object.
  open_.reset();
  send_.reset();
  attachmentAdd_.reset();
  reply_.reset();
  replyAll_.reset();
  forward_.reset();
  write_.reset();
  propertyChange_.reset();
  close_.reset();
  updateBar_.reset();
  mail_.reset();
  appointment_.reset();
  meeting_.reset();
  item_.reset();
  inspector_.reset();
}

// --- clsInspWraps -----------------------------------------------------------------------------

void clsInspWraps::AddInspector(const Ref<ol::Inspector>& inspector) {
  auto item = inspector->CurrentItem();
  // A window with no current item gets no wrapper.
  if (!item) return;
  auto wrapper = std::make_shared<clsInspWrap>(addin_, *this);
  const int itemClass = item->Class();
  if (itemClass == ol::olAppointment) {
    wrapper->setAppointmentItem(std::dynamic_pointer_cast<ol::AppointmentItem>(item));
  } else if (IsMeetingItemClass(itemClass)) {
    wrapper->setMeetingItem(std::dynamic_pointer_cast<ol::MeetingItem>(item));
  } else if (itemClass == ol::olMail) {
    wrapper->setMailItem(std::dynamic_pointer_cast<ol::MailItem>(item));
  }
  wrapper->setInspector(inspector);
  // After the counter wraps around, a key still held by an open window is passed over rather
  // than taken from it.
  while (wrappers_.count(std::to_string(nextKey_)) && wrappers_.size() < 65536) ++nextKey_;
  wrapper->setKey(nextKey_);
  wrappers_[std::to_string(nextKey_)] = wrapper;
  // The bar is set up after the key is assigned, because CreateInspectorCommandBar receives key_.
  if (itemClass == ol::olMail) wrapper->InitButton();
  ++nextKey_;  // 16 bits: wraps around to 0 after 65535
}

std::shared_ptr<clsInspWrap> clsInspWraps::RemoveInspector(std::uint16_t key,
                                                           clsInspWrap* wrapper) {
  auto it = wrappers_.find(std::to_string(key));
  if (it == wrappers_.end() || it->second.get() != wrapper) return nullptr;
  auto removed = std::move(it->second);
  wrappers_.erase(it);
  // There is no back pointer to clear here, since the wrapper holds its owner by reference.
  return removed;
}

}  // namespace qb
