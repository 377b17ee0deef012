// The controls of the expert settings dialog and where they stand (in points).

#include "dialogs/ExpertDialog.h"
#include "dialogs/SwapOutRulesEditor.h"

namespace qb {

namespace {

using namespace forms;

// Adds a control of type T to the form under the named parent ("" for the form itself) and places
// it at left, top, width and height, in points. It returns the control so callers can chain
// setters.
template <class T>
T& put(Form& form, const std::string& name, const std::string& parent, double left, double top,
       double width, double height) {
  T& control = form.add<T>(name, parent);
  control.setGeometry({left, top, width, height});
  return control;
}

// A hidden page's controls one under the other.
struct Column {
  Form& form;
  std::string parent;
  // The first control sits 6 points below the parent's top edge.
  double top = 6;
  template <class T>
  T& next(const std::string& name, double width = 300, double height = 15) {
    T& control = put<T>(form, name, parent, 6, top, width, height);
    // Each control starts 3 points below the previous one. Starting at 6, a 15-high control moves
    // top to 24, and a 16-high one after it moves top to 43.
    top += height + 3;
    return control;
  }
};

}  // namespace

void frmSetupExpert::Build() {
  // The whole dialog is 400 by 352 points.
  setGeometry({0, 0, 400, 352});
  BuildTop();
  // The pages start at 44, just under the recipient frame, which ends at 42 (2 + 40).
  auto& pages = put<MultiPage>(*this, "SettingsMultiPage", "", 6, 44, 388, 272);
  // The order of these calls must match kPageSend to kPageExtras (0 to 5).
  pages.addPage("PageSend", "Send");
  pages.addPage("PageReceive", "Receive");
  pages.addPage("PageReply", "Reply");
  pages.addPage("PageForward", "Forward");
  pages.addPage("PageOptions", "Options");
  pages.addPage("PageExtras", "Extras");
  // The pages must exist before the Build steps, which add controls to them by name.
  BuildSend();
  BuildReceive();
  BuildReplyForward("PageReply", "Reply");
  BuildReplyForward("PageForward", "Forward");
  BuildOptions();
  BuildExtras();
  BuildButtons();
}

void frmSetupExpert::BuildTop() {
  put<Frame>(*this, "RecipientFrame", "", 6, 2, 388, 40);
  auto& combo = put<ComboBox>(*this, "RecipientComboBox", "RecipientFrame", 6, 14, 290, 16);
  // With DropDownList, only the listed entries can be chosen.
  combo.setStyle(ComboStyle::DropDownList);
  const struct {
    const char* button;
    const char* image;
    const char* caption;
    double left;
  } buttons[] = {{"RecipientCommandButtonAdd", "ImageRecipientAdd", "+", 300},
                 {"RecipientCommandButtonAddressbook", "ImageRecipientAddressbook", "@", 328},
                 {"RecipientCommandButtonDelete", "ImageRecipientDelete", "-", 356}};
  for (const auto& b : buttons) {
    put<CommandButton>(*this, b.button, "RecipientFrame", b.left, 13, 24, 18).setCaption(b.caption);
    // Each button has a hidden image of the same size at the same place.
    put<Image>(*this, b.image, "RecipientFrame", b.left, 13, 24, 18).setVisible(false);
  }
}

void frmSetupExpert::BuildSend() {
  // The Send page is stacked in one column and not laid out side by side.
  Column top{*this, "PageSend"};
  top.next<CheckBox>("SendCheckBoxEmailsBiggerAs", 120);
  top.next<TextBox>("SendTextBoxEmailsBiggerAsSize", 50, 16);
  top.next<SpinButton>("SendSpinButtonEmailsBiggerAsSize", 12, 16);
  top.next<ComboBox>("SendComboBoxEmailsBiggerAsUnit", 50, 16).setStyle(ComboStyle::DropDownList);
  top.next<ComboBox>("SendComboBoxEmailsBiggerAsAction", 120, 16)
      .setStyle(ComboStyle::DropDownList);
  // The sub-pages start where the column ended: 6, then 24 after the 15-high check box, then four
  // 16-high rows of 19 each, giving 100. At 140 high they end at 240, inside the 272-high pages.
  auto& sub = put<MultiPage>(*this, "SendMultiPage", "PageSend", 6, top.top, 374, 140);
  sub.addPage("PageSendCompress", "Compress");
  sub.addPage("PageSendSplit", "Split");
  sub.addPage("PageSendUpload", "Upload");
  sub.addPage("PageSendSecurity", "Security");
  sub.addPage("PageSendOptions", "Options");

  Column compress{*this, "PageSendCompress"};
  // Frames 10 points high serve as headings between groups in the column.
  compress.next<Frame>("SendCompressFramePicture", 360, 10);
  compress.next<CheckBox>("SendCompressCheckBoxBmpToPng");
  compress.next<CheckBox>("SendCompressCheckBoxMaxWidth");
  compress.next<TextBox>("SendCompressTextBoxMaxWidth", 50, 16);
  compress.next<SpinButton>("SendCompressSpinButtonMaxWidth", 12, 16);
  compress.next<Label>("SendCompressLabelMaxWidth", 60);
  compress.next<Frame>("SendCompressFrameArchive", 360, 10);
  compress.next<CheckBox>("SendCompressCheckBoxArchive");
  compress.next<CheckBox>("SendCompressCheckBoxArchiveAltAction");
  compress.next<ComboBox>("SendCompressComboBoxArchiveAltAction", 120, 16)
      .setStyle(ComboStyle::DropDownList);

  Column split{*this, "PageSendSplit"};
  split.next<CheckBox>("SendSplitCheckBoxSplitAltAction");
  split.next<ComboBox>("SendSplitComboBoxSplitAltAction", 120, 16)
      .setStyle(ComboStyle::DropDownList);

  Column upload{*this, "PageSendUpload"};
  upload.next<Label>("SendUploadLabelFTPServer", 100);
  upload.next<ComboBox>("SendUploadComboBoxFTPServer", 200, 16).setStyle(ComboStyle::DropDownList);
  upload.next<CommandButton>("SendUploadCommandButtonFTPServerManage", 24, 18).setCaption("...");
  upload.next<CheckBox>("SendUploadCheckBoxUserName");
  upload.next<Label>("SendUploadLabelUserName", 100);
  upload.next<TextBox>("SendUploadTextBoxUserName", 120, 16);
  upload.next<Label>("SendUploadLabelPassword", 100);
  // Typed characters show as "*".
  upload.next<TextBox>("SendUploadTextBoxPassword", 120, 16).setPasswordChar("*");
  upload.next<CheckBox>("SendUploadCheckBoxCheckDownload");
  upload.next<CheckBox>("SendUploadCheckBoxCreateUniqueDirectory");
  upload.next<CheckBox>("SendUploadCheckBoxDeleteFilesFromServer");
  upload.next<TextBox>("SendUploadTextBoxDeleteFilesFromServer", 40, 16);
  upload.next<SpinButton>("SendUploadSpinButtonDeleteFilesFromServer", 12, 16);
  upload.next<Label>("SendUploadLabelDeleteFilesFromServer", 60);
  upload.next<CommandButton>("SendUploadCommandButtonDeleteFilesFromFTPServer", 24, 18)
      .setCaption("X");
  upload.next<Image>("SendUploadImageDeleteFilesFromFTPServer", 24, 18);
  upload.next<CheckBox>("SendUploadCheckBoxShowState");
  upload.next<CheckBox>("SendUploadCheckBoxShowStateClose");

  Column security{*this, "PageSendSecurity"};
  security.next<CheckBox>("SendSecurityCheckBoxRenameUnsafeFiles");
  security.next<TextBox>("SendSecurityTextBoxRenameUnsafeFiles", 120, 16);
  security.next<CheckBox>("SendSecurityCheckBoxRenameUnsafeFilesInArchives");

  Column options{*this, "PageSendOptions"};
  options.next<Frame>("SendOptionsFrameIgnoreFileTypes", 360, 10);
  options.next<TextBox>("SendOptionsTextBoxIgnoreFileTypes", 200, 16);
  options.next<CheckBox>("SendOptionsCheckBoxUseTexts");
  options.next<CommandButton>("SendOptionsCommandButtonTextEditor", 24, 18).setCaption("...");
  options.next<Frame>("SendOptionsFrameAfterSend", 360, 10);
  options.next<CheckBox>("SendOptionsCheckBoxRemoveAttachmentsAndLinks");
  options.next<CheckBox>("SendOptionsCheckBoxRemoveAttachmentsAndLinksConfirm");
  options.next<CheckBox>("SendOptionsCheckBoxSentMessageFolder");
  // Locked against typing; the "..." button added next is placed beside it.
  options.next<TextBox>("SendOptionsTextBoxSentMessageFolder", 300, 16).setLocked(true);
  options.next<CommandButton>("SendOptionsCommandButtonSentMessageFolder", 24, 18)
      .setCaption("...");
}

void frmSetupExpert::BuildReceive() {
  const std::string page = "PageReceive";
  // The Receive page uses fixed positions. The size threshold, its unit and its label share the
  // top row.
  put<CheckBox>(*this, "ReceiveCheckBoxAttachmentsBiggerAs", page, 6, 6, 104, 15);
  put<TextBox>(*this, "ReceiveTextBoxAttachmentsBiggerAsSize", page, 112, 5, 40, 16);
  put<SpinButton>(*this, "ReceiveSpinButtonAttachmentsBiggerAsSize", page, 152, 5, 12, 16)
      .setRange(-1000000, 1000000);
  put<ComboBox>(*this, "ReceiveComboBoxAttachmentsBiggerAsUnit", page, 168, 5, 44, 16)
      .setStyle(ComboStyle::DropDownList);
  put<Label>(*this, "ReceiveLabelAttachmentsBiggerAs", page, 216, 7, 160, 14);
  // The sub-pages start at 26, under the threshold row, and end at 248 (26 + 222).
  auto& sub = put<MultiPage>(*this, "ReceiveMultiPage", page, 4, 26, 376, 222);
  sub.addPage("PageReceiveSwapOut", "Save to disk");
  sub.addPage("PageReceiveOptions", "Options");

  // The rule editor takes the top of the first sub-page.
  AddSwapOutRuleControls(ctx_, *this, "PageReceiveSwapOut", 6, 4);
  // The check box sits 4 points under the rule editor, which starts at 4 and is
  // kSwapOutRulesHeight high, hence 8 + kSwapOutRulesHeight.
  put<CheckBox>(*this, "ReceiveSwapOutCheckBoxRules", "PageReceiveSwapOut", 6,
                8 + kSwapOutRulesHeight, 340, 15);

  const std::string options = "PageReceiveOptions";
  put<CheckBox>(*this, "ReceiveOptionsCheckBoxDoNotProcess", options, 6, 6, 196, 15);
  put<TextBox>(*this, "ReceiveOptionsTextBoxDoNotProcess", options, 204, 5, 156, 16);
  put<CheckBox>(*this, "ReceiveOptionsCheckBoxMoveFolder", options, 6, 26, 354, 15);
  // Controls that depend on a check box are indented to 18.
  put<TextBox>(*this, "ReceiveOptionsTextBoxMoveFolder", options, 18, 44, 314, 16).setLocked(true);
  put<CommandButton>(*this, "ReceiveOptionsCommandButtonMoveFolder", options, 336, 43, 24, 18)
      .setCaption("...");
  put<CheckBox>(*this, "ReceiveOptionsCheckBoxSentFolder", options, 18, 64, 342, 15);
  put<CheckBox>(*this, "ReceiveOptionsCheckBoxSaveVcardsFolder", options, 6, 86, 354, 15);
  put<TextBox>(*this, "ReceiveOptionsTextBoxSaveVcardsFolder", options, 18, 104, 314, 16)
      .setLocked(true);
  put<CommandButton>(*this, "ReceiveOptionsCommandButtonSaveVcardsFolder", options, 336, 103, 24,
                     18)
      .setCaption("...");
  // The two option buttons share one row, at 18 and 182.
  put<OptionButton>(*this, "ReceiveOptionsOptionButtonSaveVcardsFolderReplace", options, 18, 124,
                    160, 15);
  put<OptionButton>(*this, "ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace", options, 182,
                    124, 178, 15);
  put<CheckBox>(*this, "ReceiveOptionsCheckBoxUndoUnsafeFiles", options, 6, 146, 354, 15);
  put<CheckBox>(*this, "ReceiveOptionsCheckBoxShowUndoWarning", options, 18, 164, 342, 15);
}

// Shared by Reply and Forward. Names are built from the prefix, for example
// "ReplyOptionButtonAttachmentsSendBackAll".
void frmSetupExpert::BuildReplyForward(const std::string& page, const std::string& prefix) {
  const std::string frame = prefix + "FrameAttachments";
  put<Frame>(*this, frame, page, 6, 4, 370, 116);
  // The five option buttons step down by 18 from 18 (18, 36, 54, 72, 90). The last ends at 105,
  // inside the 116-high frame.
  double top = 18;
  for (const char* option :
       {"SendBackChanged", "SendBackAll", "SendBackNone", "SendBackChoose", "SendBackAskUser"}) {
    put<OptionButton>(*this, prefix + "OptionButtonAttachments" + option, frame, 8, top, 352, 15);
    top += 18;
  }
  // Placed under the frame, which ends at 120 (4 + 116).
  put<CheckBox>(*this, prefix + "CheckBoxRemoveComment", page, 6, 128, 370, 15);
  // Reply gets two more check boxes at 146 and 164; Forward gets one at 146.
  if (prefix == "Reply") {
    put<CheckBox>(*this, "ReplyCheckBoxReplyToAll", page, 6, 146, 370, 15);
    put<CheckBox>(*this, "ReplyCheckBoxUseSendSettings", page, 6, 164, 370, 15);
  } else {
    put<CheckBox>(*this, "ForwardCheckBoxUseSendSettings", page, 6, 146, 370, 15);
  }
}

void frmSetupExpert::BuildOptions() {
  const std::string page = "PageOptions";
  put<CheckBox>(*this, "OptionsCheckBoxWatchInBox", page, 6, 6, 236, 15);
  put<CommandButton>(*this, "OptionsCommandButtonWatchFolders", page, 246, 4, 130, 18);
  // Rows are 18 points apart, starting at 24 under the watch row.
  double top = 24;
  for (const char* box : {"OptionsCheckBoxSensitivity", "OptionsCheckBoxUnlockUnsafeFiles",
                          "OptionsCheckBoxWarnUnsafeFiles", "OptionsCheckBoxLinkAttachments"}) {
    put<CheckBox>(*this, box, page, 6, top, 370, 15);
    top += 18;
  }
  put<CheckBox>(*this, "OptionsCheckBoxWarnMissingAttachments", page, 6, top, 236, 15);
  // The 18-high button starts 2 points above its 15-high check box (at 94 for the row at 96), so
  // the two line up.
  put<CommandButton>(*this, "OptionsCommandButtonPhraseListEdit", page, 246, top - 2, 130, 18);
  top += 18;
  put<CheckBox>(*this, "OptionsCheckBoxIgnoreOwnVcards", page, 18, top, 358, 15);
  top += 18;
  put<CheckBox>(*this, "OptionsCheckBoxInsertDeleteComment", page, 6, top, 370, 15);
  top += 18;
  put<CheckBox>(*this, "OptionsCheckBoxInsertAttachmentsName", page, 6, top, 196, 15);
  // The 16-high text box starts 1 point above its check box for the same reason.
  put<TextBox>(*this, "OptionsTextBoxInsertAttachmentsName", page, 204, top - 1, 172, 16);
  top += 18;
  for (const char* box : {"OptionsCheckBoxDisableAttachmentsSize",
                          "OptionsCheckBoxDisableHyperlinkWarning", "OptionsCheckBoxMenuBar"}) {
    put<CheckBox>(*this, box, page, 6, top, 370, 15);
    top += 18;
  }
  // After the loops, top has reached 222, so this last row ends at 237, inside the page.
  put<CheckBox>(*this, "OptionsCheckBoxCompatibility", page, 6, top, 196, 15);
  put<ComboBox>(*this, "OptionsComboBoxCompatibility", page, 204, top - 1, 100, 16)
      .setStyle(ComboStyle::DropDownList);
}

void frmSetupExpert::BuildExtras() {
  const std::string page = "PageExtras";
  const std::string temp = "ExtrasFrameTempFolder";
  // The three frames are stacked down the page: 4 to 86, 90 to 136 and 140 to 218.
  put<Frame>(*this, temp, page, 6, 4, 370, 82);
  put<CheckBox>(*this, "ExtrasCheckBoxAttachmentsFolderEmpty", temp, 6, 18, 354, 15);
  put<CheckBox>(*this, "ExtrasCheckBoxAttachmentsFolderEmptyConfirm", temp, 18, 36, 100, 15);
  put<CheckBox>(*this, "ExtrasCheckBoxAttachmentsFolderEmptyDays", temp, 120, 36, 140, 15);
  put<TextBox>(*this, "ExtrasTextBoxAttachmentsFolderEmptyDays", temp, 262, 35, 36, 16);
  put<SpinButton>(*this, "ExtrasSpinButtonAttachmentsFolderEmptyDays", temp, 298, 35, 12, 16)
      .setRange(-1000000, 1000000);
  put<Label>(*this, "ExtrasLabelAttachmentsFolderEmptyDays", temp, 314, 37, 46, 14);
  put<CommandButton>(*this, "ExtrasCommandButtonAttachmentsFolderEmpty", temp, 18, 56, 108, 18);
  put<CommandButton>(*this, "ExtrasCommandButtonAttachmentsFolderOpen", temp, 130, 56, 108, 18);
  put<CommandButton>(*this, "ExtrasCommandButtonAttachmentsFolderMove", temp, 242, 56, 118, 18);

  const std::string picture = "ExtrasFramePictureView";
  put<Frame>(*this, picture, page, 6, 90, 370, 46);
  put<CheckBox>(*this, "ExtrasCheckBoxMaxWidth", picture, 6, 18, 84, 15);
  put<TextBox>(*this, "ExtrasTextBoxMaxWidth", picture, 92, 17, 36, 16);
  put<SpinButton>(*this, "ExtrasSpinButtonMaxWidth", picture, 128, 17, 12, 16)
      .setRange(-1000000, 1000000);
  put<Label>(*this, "ExtrasLabelMaxWidth", picture, 144, 19, 34, 14);
  put<Label>(*this, "ExtrasLabelPicturesInRow", picture, 182, 19, 80, 14);
  put<ComboBox>(*this, "ExtrasComboBoxPicturesInRow", picture, 264, 17, 40, 16)
      .setStyle(ComboStyle::DropDownList);
  put<CommandButton>(*this, "ExtrasCommandButtonEditCSS", picture, 312, 16, 48, 18);

  const std::string warnings = "ExtrasFrameWarnings";
  put<Frame>(*this, warnings, page, 6, 140, 370, 78);
  put<CheckBox>(*this, "ExtrasCheckBoxWarnEmptySubject", warnings, 6, 18, 354, 15);
  put<CheckBox>(*this, "ExtrasCheckBoxStoreWarning", warnings, 6, 36, 250, 15);
  put<TextBox>(*this, "ExtrasTextBoxStoreWarningSize", warnings, 258, 35, 40, 16);
  put<SpinButton>(*this, "ExtrasSpinButtonStoreWarningSize", warnings, 298, 35, 12, 16)
      .setRange(-1000000, 1000000);
  put<Label>(*this, "ExtrasLabelStoreWarning", warnings, 314, 37, 40, 14);
  put<CheckBox>(*this, "ExtrasCheckBoxDefaultStoreOnly", warnings, 18, 54, 342, 15);
}

void frmSetupExpert::BuildButtons() {
  const struct {
    const char* name;
    double left, width;
  } buttons[] = {{"CommandButtonSave", 6, 64},       {"CommandButtonReset", 74, 76},
                 {"CommandButtonBeginner", 154, 64}, {"CommandButtonInfo", 222, 48},
                 {"CommandButtonHelp", 274, 48},     {"CommandButtonExit", 326, 68}};
  // The buttons share the row at 322, with 4-point gaps (6 to 70, 74 to 150, and so on), and the
  // last ends at 394 on the 400-wide form.
  for (const auto& b : buttons) put<CommandButton>(*this, b.name, "", b.left, 322, b.width, 22);
  // The picture covers the Save button exactly; while it is visible, NothingPending reports that
  // there is nothing to save.
  put<Image>(*this, "ImageSave", "", 6, 322, 64, 22);
}

}  // namespace qb
