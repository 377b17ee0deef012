// The reading pane and the attachment bar over real mails: hostile HTML shows without running or
// fetching anything, the message's own pictures load, links open only when clicked, and the
// attachments open, save and drag out as files.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "engine/RunFixture.h"
#include "linux/maildir/MaildirAttachments.h"
#include "linux/qt/MailView.h"

namespace qb::qt::test {
namespace {

// A socket listening on the loopback that tells whether anybody connected.
class Listener {
 public:
  // Binds to port 0 on the loopback, so the system picks a free port, and getsockname reads that
  // port back. If any step fails, port_ stays 0, which the test checks before using the port.
  Listener() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 8) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }
  // Polls without waiting. A pending connection makes a listening socket readable. Nothing is ever
  // accepted, so once someone connects this stays true.
  bool connected() const {
    pollfd waiting{.fd = fd_, .events = POLLIN, .revents = 0};
    return poll(&waiting, 1, 0) > 0;
  }

 private:
  int fd_;
  int port_ = 0;
};

// A 3 x 2 red PNG, base64 encoded.
std::string pngBase64() {
  // Encodes the picture in memory through a QBuffer, so no file is written.
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toBase64().toStdString();
}

// Builds a multipart/related mail with boundary b. The HTML part comes first. Each part in
// moreParts must open with the same boundary, as part() writes it, and all of them come before the
// closing boundary.
std::string htmlMail(const std::string& subject, const std::string& html,
                     const std::string& moreParts = "") {
  return "From: Anna <anna@example.org>\r\nTo: erika@example.com\r\nSubject: " + subject +
         "\r\nDate: Mon, 09 Mar 2009 12:00:00 +0000\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/related; boundary=\"b\"\r\n\r\n"
         "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
         html + "\r\n" + moreParts + "--b--\r\n";
}

// Headers, a blank line, then the body, opened by the boundary that htmlMail uses.
std::string part(const std::string& headers, const std::string& body) {
  return "--b\r\n" + headers + "\r\n\r\n" + body + "\r\n";
}

class MailViewTest : public qb::test::RunFixture {
 protected:
  MailViewTest() {
    hooks.contentId = [](ol::Attachment& attachment) {
      return dynamic_cast<maildir::MaildirAttachment&>(attachment).info().contentId;
    };
    // Links and attachments are only recorded, never opened, so a test sees each request and no
    // request reaches the network.
    hooks.openLink = [this](const std::string& url) { links.push_back(url); };
    hooks.openAttachment = [this](ol::Attachment& attachment) {
      opened.push_back(attachment.FileName());
    };
  }

  // The view is shown and exposed before the item is set, so the item is laid out at the 700 x 500
  // size.
  std::unique_ptr<MailView> show(const std::string& subject) {
    auto view = std::make_unique<MailView>(hooks, Language::English);
    view->resize(700, 500);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->showItem(item(subject));
    return view;
  }

  // A click on the first place the pane shows this text.
  void clickOn(MailView& view, const QString& text) {
    // find returns a cursor that selects the text. Moving one character inside it puts the click
    // within the link rather than on its left edge. For "Web link" found at positions p to p+8,
    // the click lands at p+1.
    QTextCursor found = view.pane()->document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString();
    found.setPosition(found.selectionStart() + 1);
    const QPoint at = view.pane()->cursorRect(found).center();
    QTest::mouseClick(view.pane()->viewport(), Qt::LeftButton, {}, at);
  }

  MailViewHooks hooks;
  std::vector<std::string> links;
  std::vector<std::string> opened;
};

TEST_F(MailViewTest, HostileHtmlShowsWithoutRunningOrFetchingAnything) {
  Listener server;  // where every remote address of the mail points
  ASSERT_NE(server.port(), 0);
  const std::string remote = "http://127.0.0.1:" + std::to_string(server.port());
  // The picture really exists on disk, so it would load if the view were allowed to read local
  // files.
  QTemporaryDir local;
  const QString localPicture = local.filePath("private.png");
  QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(pngBase64()));
  {
    QFile file(localPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
  }
  // The page tries each way of reaching out: a refresh, a stylesheet, an @import, CSS and body
  // backgrounds, a remote image, an absolute and a relative local image, an iframe, a form, a
  // script, and links of the javascript, file and web kinds.
  const std::string html = "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + remote +
                           "/refresh\">"
                           "<link rel=\"stylesheet\" href=\"" +
                           remote +
                           "/style.css\">"
                           "<style>@import url(" +
                           remote + "/import.css); body { background: url(" + remote +
                           "/bg.png) }</style><script>document.write('SCRIPTRAN')</script></head>"
                           "<body background=\"" +
                           remote +
                           "/body.png\"><p>Visible text</p>"
                           "<img src=\"" +
                           remote +
                           "/track.png\" width=\"20\" height=\"20\">"
                           "<img src=\"" +
                           QUrl::fromLocalFile(localPicture).toString().toStdString() +
                           "\">"
                           "<img src=\"private.png\"><iframe src=\"" +
                           remote +
                           "/frame\"></iframe>"
                           "<form action=\"" +
                           remote +
                           "/post\" method=\"post\"><input name=\"q\" value=\"x\">"
                           "<input type=\"submit\" value=\"Go\"></form>"
                           "<p><a href=\"javascript:alert(1)\">Script link</a></p>"
                           "<p><a href=\"file:///etc/passwd\">File link</a></p>"
                           "<p><a href=\"" +
                           remote + "/page?a=1&amp;b=2\">Web link</a></p></body></html>";
  deliver(htmlMail("Hostile", html));
  auto view = show("Hostile");
  // The wait gives any fetch time to connect before the listener is checked.
  QTest::qWait(300);
  QCoreApplication::processEvents();

  EXPECT_FALSE(server.connected());
  const QString text = view->pane()->toPlainText();
  EXPECT_TRUE(text.contains("Visible text"));
  EXPECT_FALSE(text.contains("SCRIPTRAN"));
  // Neither the reader's files nor anything remote is read for the document.
  auto* document = view->pane()->document();
  for (const QUrl& url : {QUrl::fromLocalFile(localPicture), QUrl("private.png"),
                          QUrl(QString::fromStdString(remote + "/track.png"))}) {
    // A resource that was asked for but refused is an empty QByteArray. Any other type, or any
    // bytes, means something was loaded. The type name is printed on failure.
    const QVariant loaded = document->resource(QTextDocument::ImageResource, url);
    EXPECT_TRUE(loaded.typeId() == QMetaType::QByteArray && loaded.toByteArray().isEmpty())
        << url.toString().toStdString() << " " << loaded.typeName();
  }

  // Only a click opens a link, and only a web or mail address.
  EXPECT_TRUE(links.empty());
  // Clicks on the script and file links must not reach the hook.
  clickOn(*view, "Script link");
  clickOn(*view, "File link");
  EXPECT_TRUE(links.empty());
  clickOn(*view, "Web link");
  // The &amp; in the markup reaches the hook decoded as &.
  EXPECT_EQ(links, std::vector<std::string>{remote + "/page?a=1&b=2"});
  // Because the hook only records, clicking the link still makes no connection.
  EXPECT_FALSE(server.connected());
}

TEST_F(MailViewTest, APictureTheMessageCarriesLoadsAndTheOtherAttachmentsAreListed) {
  // The img refers to the picture by its Content-ID without the angle brackets. The picture part
  // is inline, and the PDF part is an attachment.
  deliver(htmlMail("Logo", "<p>Our logo:</p><img src=\"cid:logo.1@example.org\">",
                   part("Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                        "Content-ID: <logo.1@example.org>\r\nContent-Disposition: inline; "
                        "filename=\"logo.png\"",
                        pngBase64()) +
                       part("Content-Type: application/pdf; name=\"report.pdf\"\r\n"
                            "Content-Disposition: attachment; filename=\"report.pdf\"",
                            "%PDF-1.4 report")));
  auto view = show("Logo");

  // The cid: URL resolves to the PNG part's bytes, which decode to the 3 x 2 picture.
  const QVariant picture = view->pane()->document()->resource(QTextDocument::ImageResource,
                                                              QUrl("cid:logo.1@example.org"));
  QImage image;
  ASSERT_TRUE(image.loadFromData(picture.toByteArray()));
  EXPECT_EQ(image.size(), QSize(3, 2));
  // The laid-out picture has the image's size, so it was drawn from the part.
  bool drawn = false;
  // Walks every fragment of every block, looking for one formatted as an image.
  for (QTextBlock block = view->pane()->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) drawn = true;
  EXPECT_TRUE(drawn);

  // The picture belongs to the text; the report is the attachment.
  AttachmentBar* bar = view->attachments();
  EXPECT_TRUE(bar->isVisible());
  // The inline picture is not listed. Only the report appears in the bar.
  ASSERT_EQ(bar->count(), 1);
  EXPECT_TRUE(bar->item(0)->text().startsWith("report.pdf"));
}

TEST_F(MailViewTest, PlainAndBrokenMailsShowWhatCanBeRead) {
  struct Case {
    std::string subject;
    std::string bytes;
    QString shown;
  };
  // These cases cover markup in a plain-text mail, which must stay text, an unknown charset with a
  // base64 body, and a multipart mail cut off without its closing boundary, where the unfinished
  // HTML still shows.
  const std::vector<Case> cases = {
      {"Plain", "Subject: Plain\r\nContent-Type: text/plain\r\n\r\n<b>not bold</b>\r\n",
       "<b>not bold</b>"},
      {"No parts",
       "Subject: No parts\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; "
       "charset=\"x-nonsense\"\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\nSGVsbG8gdGhlcmU=\r\n",
       "Hello there"},
      {"Cut off",
       "Subject: Cut off\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; "
       "boundary=\"z\"\r\n\r\n--z\r\nContent-Type: text/plain\r\n\r\nThe first part\r\n--z\r\n"
       "Content-Type: text/html\r\n\r\n<p>never clos",
       "never clos"},
  };
  // All the mails are delivered first. Then each is shown in a view of its own.
  for (const Case& c : cases) deliver(c.bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    auto view = show(c.subject);
    EXPECT_TRUE(view->heading()->text().contains(QString::fromStdString(c.subject)));
    EXPECT_TRUE(view->pane()->toPlainText().contains(c.shown));
  }
}

TEST_F(MailViewTest, AttachmentsOpenSaveAndDragOutAsFiles) {
  // The bytes include non-ASCII ones, so a save that is not byte-exact would be caught.
  const std::string pdf = "%PDF-1.4\n%\xc7\xec\x8f\xa2\ntest\n";
  qb::test::TestMail mail = qb::test::testMail("Two files", "");
  // The two attachments share a name but differ in content.
  mail.attachments = {{.name = "a.pdf", .bytes = pdf, .type = "application/pdf"},
                      {.name = "a.pdf", .bytes = "other", .type = "application/pdf"}};
  deliver(mail);
  auto view = show("Two files");
  AttachmentBar* bar = view->attachments();
  ASSERT_EQ(bar->count(), 2);

  // Enter on the current attachment opens it through the host.
  bar->setCurrentRow(1);
  bar->setFocus();
  // Enter opens the current row. Both names are a.pdf, so the check shows only that exactly one
  // open was requested.
  QTest::keyClick(bar, Qt::Key_Return);
  EXPECT_EQ(opened, std::vector<std::string>{"a.pdf"});

  QTemporaryDir target;
  // Row 0 is saved to the path given and compared byte for byte with the first attachment.
  ASSERT_TRUE(bar->saveAs(0, target.filePath("saved.pdf")));
  std::ifstream saved(target.filePath("saved.pdf").toStdString(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), pdf);

  // Both carry their own copy, though their names are the same.
  std::unique_ptr<QMimeData> data(bar->dragData({0, 1}));
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->urls().size(), 2);
  std::vector<std::string> contents;
  for (const QUrl& url : data->urls()) {
    ASSERT_TRUE(url.isLocalFile());
    QFile file(url.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    contents.push_back(file.readAll().toStdString());
  }
  EXPECT_EQ(contents, (std::vector<std::string>{pdf, "other"}));
  // Equal names still give two distinct files, so neither file overwrites the other.
  EXPECT_NE(data->urls()[0], data->urls()[1]);
}

}  // namespace
}  // namespace qb::qt::test
