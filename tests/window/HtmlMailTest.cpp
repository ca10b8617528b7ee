// HTML in the editor window: the format chosen and remembered, the question
// before the formatting is lost, the clean HTML made of the rich text, a
// pasted image sent as an inline part, and the HTML kept in the draft.
#include "AppTests.h"
#include "WindowFixture.h"

#include "mail/Attachment.h"
#include "mail/Message.h"
#include "platform/IniFile.h"
#include "support/FakeServer.h"
#include "support/Python.h"
#include "window/FormatBar.h"
#include "window/RichTextHtml.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

namespace sendolin::test {

namespace {

constexpr const char* kLoseFormatting = "Mit „Nur Text“ verliert die Nachricht ihre Formatierung, ihre Bilder und "
                                        "ihre Links. Wollen Sie zu „Nur Text“ wechseln?";

// The 7 is the length of "<body>\n", so start is the first character of the content. The line
// break before the closing tag stays in the result, which is why the expected strings end in "\n".
// Both tags have to be in html.
QString BodyOf(const QString& html)
{
    const qsizetype start = html.indexOf(QStringLiteral("<body>\n")) + 7;
    return html.mid(start, html.indexOf(QStringLiteral("</body>")) - start);
}

// Lets a table row write a character format as one expression inside insertText. What set leaves
// alone stays unset in the format, so the HTML made of it shows the properties under test and no
// others.
QTextCharFormat Format(const std::function<void(QTextCharFormat&)>& set)
{
    QTextCharFormat format;
    set(format);
    return format;
}

// The message data of the first delivery, unstuffed (RFC 5321, 4.5.2).
std::string DeliveredMessage(FakeServer& server)
{
    // at(0) throws when no client has connected, so call this after the sending has ended.
    const std::string received = server.Connections().at(0).received;
    std::string commands = received;
    // The commands are searched in upper case, so DATA is found however the client writes it. The
    // copy has the length of the original, and a position found in it holds for received too. The
    // cast to unsigned char is needed because toupper is undefined for negative values.
    std::transform(commands.begin(), commands.end(), commands.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    // "\r\nDATA\r\n" has 8 characters, so start is the first character of the message.
    const size_t start = commands.find("\r\nDATA\r\n") + 8;
    // The + 2 keeps the line end of the last line and leaves out the lone dot that ends the data.
    std::string data = received.substr(start, received.find("\r\n.\r\n", start) + 2 - start);
    // A line sent as "..x" becomes ".x". The search goes on at at + 3, just behind the dot that
    // stays, so that dot is not looked at again and the line end after it can still begin the next
    // match.
    for (size_t at = data.find("\r\n.."); at != std::string::npos; at = data.find("\r\n..", at + 3))
        data.erase(at + 2, 1);
    return data;
}

// Python's own reader: the text part, the HTML part, and each image with
// its Content-ID and the SHA-256 of its bytes.
constexpr const char* kReadParts = R"(import sys, email, email.policy, hashlib
message = email.message_from_binary_file(sys.stdin.buffer, policy=email.policy.default)
for part in message.walk():
    kind = part.get_content_type()
    if kind == 'text/plain':
        print('TEXT ' + part.get_content().rstrip('\n').replace('\n', '|'))
    elif kind == 'text/html':
        print('HTML ' + part.get_content().replace('\n', ''))
    elif kind.startswith('image/'):
        print('IMAGE ' + part['Content-ID'] + ' ' + hashlib.sha256(part.get_payload(decode=True)).hexdigest())
)";

// Selects the first match from the start of the text, ignoring case, so that an action triggered
// afterwards formats this word alone.
void SelectWord(QTextEdit* body, const QString& word)
{
    QTextCursor cursor = body->document()->find(word);
    // A failed QVERIFY leaves this helper and marks the test as failed, but the calling test runs
    // on with the old selection.
    QVERIFY(!cursor.isNull());
    body->setTextCursor(cursor);
}

} // namespace

// Qt Test runs the private slots as tests; one whose name ends in _data fills the table for the
// test of the same name, which then runs once for each row. The tests build their own windows or
// documents, and those that paste set the clipboard just before.
class HtmlMailTest : public QObject {
    Q_OBJECT

private slots:
    void theFormatIsRememberedAndPlainTextAsksFirst()
    {
        // Mail.ini names no chosen format here, and the window is expected to start with plain
        // text and a hidden format bar.
        Window w({}, kSenderIni);
        w.ShowActive();
        auto* body = w.Find<QTextEdit>("bodyEdit");
        QVERIFY(!body->acceptRichText());
        QVERIFY(!w.Find<FormatBar>("formatBar")->isVisible());
        w.Find<QAction>("htmlFormatAction")->trigger();
        QVERIFY(body->acceptRichText());
        QVERIFY(w.Find<FormatBar>("formatBar")->isVisible());
        // Read from the file while the window is still open: the choice is stored when it is made,
        // not when the window closes.
        QCOMPARE(platform::IniContent::Read(w.folder.File("Mail.ini")).ReadString("Fenster", "Format", ""), "HTML");

        body->setPlainText(QStringLiteral("Hallo Welt"));
        SelectWord(body, QStringLiteral("Welt"));
        w.Find<QAction>("boldAction")->trigger();
        // The document itself is turned into HTML, so this shows that the action changed the
        // selected word and not the text before it.
        QCOMPARE(BodyOf(RichTextHtml(*body->document())), QStringLiteral("<div>Hallo <b>Welt</b></div>\n"));

        // No keeps the formatting; Yes drops it and keeps the text.
        w.dialogs.answer = false;
        w.Find<QAction>("textFormatAction")->trigger();
        // The one entry also shows that the earlier change from plain text to HTML asked nothing.
        QCOMPARE(w.dialogs.questions, QStringList{kLoseFormatting});
        QVERIFY(body->acceptRichText());
        // After a No the mark in the menu has to agree with the format still in force, not with
        // the action that was triggered last.
        QVERIFY(w.Find<QAction>("htmlFormatAction")->isChecked());
        w.dialogs.answer = true;
        w.Find<QAction>("textFormatAction")->trigger();
        // The list of questions grows through the test: one for the No, one for the Yes.
        QCOMPARE(w.dialogs.questions.size(), 2);
        QVERIFY(!body->acceptRichText());
        QVERIFY(!w.Find<FormatBar>("formatBar")->isVisible());
        QCOMPARE(body->toPlainText(), QStringLiteral("Hallo Welt"));
        // The bold has to be gone from the document. Switching rich text off would leave it there,
        // and it would come back with the next change to HTML.
        QCOMPARE(BodyOf(RichTextHtml(*body->document())), QStringLiteral("<div>Hallo Welt</div>\n"));

        // An empty text changes its format without a question; the next
        // window starts in the format chosen last.
        w.Find<QAction>("htmlFormatAction")->trigger();
        // Set to No so that a question asked by mistake would also keep the window from changing,
        // besides adding a third entry to the list.
        w.dialogs.answer = false;
        body->clear();
        w.Find<QAction>("textFormatAction")->trigger();
        // HTML is chosen last, so this is the format that Mail.ini holds when it is copied below.
        w.Find<QAction>("htmlFormatAction")->trigger();
        QCOMPARE(w.dialogs.questions.size(), 2);
        // The second window gets a folder with nothing in it but a copy of Mail.ini, so its format
        // has to come from that file and not from anything else the first window left behind.
        const TempDir other;
        other.Write("Mail.ini", TempDir::Read(w.folder.File("Mail.ini")));
        Settings settings;
        FakeDialogs dialogs;
        EditorWindow again(Startup{other.Path().string(), {}}, settings, dialogs);
        // This window is not shown: the format has to be in place once the constructor has
        // returned.
        QVERIFY(again.findChild<QTextEdit*>(QStringLiteral("bodyEdit"))->acceptRichText());
        QVERIFY(again.findChild<QAction*>(QStringLiteral("htmlFormatAction"))->isChecked());
    }

    void theHtmlIsCleanAndPlain_data()
    {
        // A row is a function that writes into an empty document, and the body expected from it.
        QTest::addColumn<std::function<void(QTextCursor&)>>("write");
        QTest::addColumn<QString>("body");
        using Write = std::function<void(QTextCursor&)>;
        // The lambda is wrapped in Write because a value has to have exactly the type of its
        // column, and a lambda has a type of its own.
        QTest::newRow("bold, italic, underline") << Write([](QTextCursor& c) {
            c.insertText(QStringLiteral("a "));
            c.insertText(QStringLiteral("fett"), Format([](auto& f) { f.setFontWeight(QFont::Bold); }));
            // Without a format of its own the blank would take over the bold of the text before
            // the cursor and end up inside the b element.
            c.insertText(QStringLiteral(" "), QTextCharFormat());
            c.insertText(QStringLiteral("schräg"), Format([](auto& f) {
                             f.setFontItalic(true);
                             f.setFontUnderline(true);
                         }));
        }) << QStringLiteral("<div>a <b>fett</b> <i><u>schräg</u></i></div>\n");
        QTest::newRow("size and colour as inline CSS") << Write([](QTextCursor& c) {
            c.insertText(QStringLiteral("rot"), Format([](auto& f) {
                             // The size and the colour share one span: 18 points become "18pt",
                             // and the red part 0xc0 with no green and blue becomes "#c00000".
                             f.setFontPointSize(18);
                             f.setForeground(QColor(0xc0, 0, 0));
                         }));
        }) << QStringLiteral("<div><span style=\"font-size:18pt;color:#c00000\">rot</span></div>\n");
        QTest::newRow("a bulleted list, then a numbered one") << Write([](QTextCursor& c) {
            c.insertText(QStringLiteral("Eins"));
            // createList turns the paragraph at the cursor into the first item. The plain
            // insertBlock after it copies the paragraph's format, list included, so "Zwei" becomes
            // the second item.
            c.createList(QTextListFormat::ListDisc);
            c.insertBlock();
            c.insertText(QStringLiteral("Zwei"));
            // The membership in a list is part of the block format. An empty one takes the new
            // paragraph out of the bulleted list; otherwise "Erstens" would be its third item.
            c.insertBlock(QTextBlockFormat());
            c.insertText(QStringLiteral("Erstens"));
            c.createList(QTextListFormat::ListDecimal);
        }) << QStringLiteral("<ul>\n<li>Eins</li>\n<li>Zwei</li>\n</ul>\n<ol>\n<li>Erstens</li>\n</ol>\n");
        QTest::newRow("a link, its address escaped, without the editor's underline") << Write([](QTextCursor& c) {
            c.insertText(QStringLiteral("Seite"), Format([](auto& f) {
                             f.setAnchor(true);
                             f.setAnchorHref(QStringLiteral("https://example.com/?a=1&b=\"2\""));
                             // The underline and the blue are how the editor shows a link. They
                             // must not become a u element or a span, since a mail program gives
                             // links a look of its own.
                             f.setFontUnderline(true);
                             f.setForeground(Qt::blue);
                         }));
        }) << QStringLiteral("<div><a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\">Seite</a></div>\n");
        QTest::newRow("text escaped, a line break, an empty paragraph") << Write([](QTextCursor& c) {
            // The line separator breaks the line within a paragraph and becomes br, while
            // insertBlock starts a new div. The two calls in a row leave an empty paragraph
            // between them, written with a br inside because a browser gives an empty div no
            // height.
            c.insertText(QStringLiteral("a < b & c") + QChar(QChar::LineSeparator) + QStringLiteral("d"));
            c.insertBlock();
            c.insertBlock();
            c.insertText(QStringLiteral("e"));
        }) << QStringLiteral("<div>a &lt; b &amp; c<br>d</div>\n<div><br></div>\n<div>e</div>\n");
        QTest::newRow("an image by its file, at the size it is shown")
            << Write([](QTextCursor& c) {
                   QTextImageFormat image;
                   image.setName(QStringLiteral("file:///tmp/Logo 1.png"));
                   // Width and height are written because the image format holds them; the dropped
                   // image further down has neither and gets no such attributes.
                   image.setWidth(480);
                   image.setHeight(120);
                   c.insertText(QStringLiteral("Logo: "));
                   c.insertImage(image);
               })
            << QStringLiteral("<div>Logo: <img src=\"file:///tmp/Logo 1.png\" width=\"480\" height=\"120\" "
                              "alt=\"\"></div>\n");
    }
    void theHtmlIsCleanAndPlain()
    {
        QFETCH(std::function<void(QTextCursor&)>, write);
        QFETCH(QString, body);
        QTextDocument document;
        QTextCursor cursor(&document);
        write(cursor);
        const QString html = RichTextHtml(document);
        // The frame is checked before the body because BodyOf relies on both body tags. On failure
        // the whole HTML is printed.
        QVERIFY2(html.startsWith(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                                "</head>\n<body>\n")),
                 qPrintable(html));
        QVERIFY(html.endsWith(QStringLiteral("</body>\n</html>\n")));
        QCOMPARE(BodyOf(html), body);
    }

    // A pasted image is kept as a file and goes out once as an inline part
    // whose Content-ID the HTML names; the text part is made of the HTML.
    void aPastedImageIsSentAsAnInlinePart()
    {
        FakeServer server(SmtpResponder{});
        // The server has to be listening before this line, since its port goes into Mail.ini. It
        // is declared first and so also outlives the window.
        Window w({"/T:du@example.com", "/s:Logo"}, (ServerIni(server.Port()) + kSenderIni).c_str());
        w.ShowActive();
        w.Find<QAction>("htmlFormatAction")->trigger();
        auto* body = w.Find<QTextEdit>("bodyEdit");
        body->setPlainText(QStringLiteral("Hallo Welt, hier das Logo: "));
        SelectWord(body, QStringLiteral("Welt"));
        w.Find<QAction>("boldAction")->trigger();
        // Moves behind the text and drops the selection; the paste would otherwise replace "Welt".
        body->moveCursor(QTextCursor::End);
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(QColor(0x20, 0x60, 0xa0));
        QApplication::clipboard()->setImage(logo);
        body->paste();
        // The same image a second time: it has to go out as one part that the HTML names twice.
        body->paste();
        QVERIFY(w.dialogs.errors.isEmpty());

        w.Find<QAction>("sendAction")->trigger();
        // Keeps the event loop running until the sending is over. The server's record is complete
        // only then.
        QTRY_VERIFY(!w.window->IsSending());
        QCOMPARE(w.dialogs.errors, QStringList{});
        const QString parts = QString::fromStdString(RunPython(kReadParts, DeliveredMessage(server)));
        const QStringList lines = parts.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Text, HTML and one image: the second paste must not bring a fourth line.
        QCOMPARE(lines.size(), 3);
        // The images leave no trace in the text part, and the blank after the colon is gone with
        // them.
        QCOMPARE(lines[0], QStringLiteral("TEXT Hallo Welt, hier das Logo:"));
        QVERIFY2(lines[1].contains(QStringLiteral("<div>Hallo <b>Welt</b>, hier das Logo: <img src=\"cid:")),
                 qPrintable(lines[1]));
        // "-qt-" begins the names of the style properties in Qt's own toHtml output, and "file:"
        // would name a path that exists on the sender's machine alone.
        QVERIFY(!lines[1].contains(QStringLiteral("-qt-")) && !lines[1].contains(QStringLiteral("file:")));
        QVERIFY(lines[2].startsWith(QStringLiteral("IMAGE <")));
        // Takes the second word of the line and cuts off its angle brackets: "IMAGE <a@b> 12ef"
        // gives "a@b". The header has the brackets, the cid address in the HTML has not.
        const QString contentId = lines[2].section(QLatin1Char(' '), 1, 1).mid(1).chopped(1);
        QCOMPARE(lines[1].count(QStringLiteral("src=\"cid:") + contentId + QStringLiteral("\"")), 2);

        // The kept file has the Content-ID as its name, so the one can be found from the other.
        const QString file = QString::fromStdString(w.folder.File("Bilder/" + contentId.toStdString()));
        QFile kept(file);
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(file));
        // Equal hashes mean that the part carries the bytes of the kept file, not an image encoded
        // anew for the sending.
        QCOMPARE(lines[2].section(QLatin1Char(' '), 2, 2),
                 QString::fromLatin1(QCryptographicHash::hash(kept.readAll(), QCryptographicHash::Sha256).toHex()));
        // The file may be read back in another pixel format than the one it was made in, so the
        // original is converted to that format before the two are compared.
        QVERIFY(QImage(file) == logo.convertToFormat(QImage(file).format()));
    }

    // Files dropped onto rich text: the images go into the text where they
    // fall, any other file is attached.
    void droppedImageFilesGoIntoTheText()
    {
        Window w({}, kSenderIni);
        w.ShowActive();
        w.Find<QAction>("htmlFormatAction")->trigger();
        auto* body = w.Find<QTextEdit>("bodyEdit");
        body->setPlainText(QStringLiteral("Logo:"));
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        const QString image = QString::fromStdString(w.folder.File("logo.png"));
        QVERIFY(logo.save(image));
        const QString report = QString::fromStdString(w.folder.Write("Bericht.pdf", "%PDF"));
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(image), QUrl::fromLocalFile(report)});
        // The match ends behind the colon, so its cursor rectangle marks the end of the text. It
        // is given in the viewport's coordinates, and the events below go to the viewport for that
        // reason.
        const QPointF at = body->cursorRect(body->document()->find(QStringLiteral(":"))).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(body->viewport(), &enter);
        // In a real drag a widget that does not accept the enter event gets no drop, so this is
        // checked before the drop is sent.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(body->viewport(), &drop);
        // The address is that of the dropped file itself, in its own place, and the image stands
        // behind the colon where it fell.
        QCOMPARE(BodyOf(RichTextHtml(*body->document())), QStringLiteral("<div>Logo:<img src=\"%1\" alt=\"\"></div>\n")
                                                              .arg(QUrl::fromLocalFile(image).toString()));
        // The cast to a reference throws if the part is no attachment. FileName is compared with
        // the full path of the report, so a name without its folder would not do.
        QCOMPARE(ToQString(dynamic_cast<const Attachment&>(w.window->Mail().Parts()[0]).FileName()), report);
        // The image in the text does not count as a part of the mail here.
        QCOMPARE(w.window->Mail().Parts().Count(), 1);
    }

    // The draft keeps the HTML with its image and shows it again as it was;
    // the format comes back with it.
    void theDraftKeepsTheHtml()
    {
        Window w({}, kSenderIni);
        w.ShowActive();
        w.Find<QAction>("htmlFormatAction")->trigger();
        auto* body = w.Find<QTextEdit>("bodyEdit");
        body->setPlainText(QStringLiteral("Gruß an alle"));
        SelectWord(body, QStringLiteral("alle"));
        // Sets the colour straight on the bar, so no colour dialog has to be answered.
        w.Find<FormatBar>("formatBar")->SetColor(QColor(0, 0x80, 0));
        body->moveCursor(QTextCursor::End);
        QImage dot(4, 4, QImage::Format_RGB32);
        dot.fill(Qt::red);
        QApplication::clipboard()->setImage(dot);
        body->paste();
        // Taken before the draft is written, as the measure for what the next window shows.
        const QString html = RichTextHtml(*body->document());
        // One millisecond in place of the usual wait, so the draft is written as soon as the event
        // loop runs.
        w.Find<QTimer>("draftTimer")->setInterval(1);
        QTRY_VERIFY(std::filesystem::exists(w.folder.File("Entwurf.json")));
        // Plain text is now the last choice made, so the HTML format of the next window has to
        // come from the draft and not from the remembered format.
        w.Find<QAction>("textFormatAction")->trigger(); // after the save: the saved draft is HTML
        // The first window has to be gone before another one opens on the same folder.
        w.window.reset();

        Settings settings;
        FakeDialogs dialogs;
        EditorWindow next(Startup{w.folder.Path().string(), {}}, settings, dialogs);
        next.show();
        // The question comes once the event loop runs after show. The fake's answer is left as it
        // is and has to count as a yes, since the text is expected back.
        QTRY_COMPARE(dialogs.questions.size(), 1);
        auto* shown = next.findChild<QTextEdit*>(QStringLiteral("bodyEdit"));
        QVERIFY(shown->acceptRichText());
        QCOMPARE(RichTextHtml(*shown->document()), html);
        // Makes sure that the compared HTML held the colour and the image at all; two equal texts
        // without them would prove little.
        QVERIFY(html.contains(QStringLiteral("<span style=\"color:#008000\">alle</span><img src=\"file:")));
    }
};

static RegisterAppTest<HtmlMailTest> registerHtmlMail("HtmlMail");

} // namespace sendolin::test

#include "HtmlMailTest.moc"
