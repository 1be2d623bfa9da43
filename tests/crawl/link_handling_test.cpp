#include "crawl/link_handling.h"

#include <QtTest>

#include "crawl/pages_to_visit.h"
#include "support/fake_file_list.h"
#include "support/files.h"

namespace trawlbox {
namespace {

const QString kBase = "http://site.example/docs";  // B
const QString kStart = "http://site.example";      // T, contained in B
// The folder page whose base is B.
const PageLocation kPage{kBase + "/", kBase};

// A page at `address`, its base as the crawler takes it.
PageLocation PageAt(const QString& address) {
  return {address, address.left(address.lastIndexOf('/'))};
}

QStringList Queued(const PagesToVisit& pages) {
  QStringList queued;
  for (qsizetype i = 1; i <= pages.Count(); ++i) queued << pages.At(i);
  return queued;
}

}  // namespace

class LinkHandlingTest : public QObject {
  Q_OBJECT

 private slots:
  // The examples of RFC 3986 section 5.4, normal and abnormal, on its base
  // "http://a/b/c/d;p?q", then what pages in the field link. Fragments are
  // cut: they name no other page. An empty path after a host is "/".
  void Resolution_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("address");
    const QString rfc = "http://a/b/c/d;p?q";
    const std::pair<const char*, const char*> examples[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g/"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q"},
        {"g#s", "http://a/b/c/g"},
        {"g?y#s", "http://a/b/c/g?y"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g"},
        {"g#s/../x", "http://a/b/c/g"},
        {"http:g", "http:g"},
    };
    for (const auto& [value, address] : examples) {
      QTest::addRow("rfc %s", value)
          << rfc << QString(value) << QString(address);
    }
    const QString b = kBase + "/";
    QTest::newRow("relative") << b << "img/a.png" << kBase + "/img/a.png";
    QTest::newRow("root-relative joins the origin")
        << b << "/img/a.png"
        << "http://site.example/img/a.png";
    QTest::newRow("two slashes take the scheme") << "https://h.example/a/"
                                                 << "//cdn.example/x.js"
                                                 << "https://cdn.example/x.js";
    QTest::newRow("user and password kept")
        << "http://alice:s3cret@h:81/priv/"
        << "sub/b.txt"
        << "http://alice:s3cret@h:81/priv/sub/b.txt";
    QTest::newRow("another host, no user") << "http://alice:s3cret@h/priv/"
                                           << "//g/x"
                                           << "http://g/x";
    QTest::newRow("port kept in the origin")
        << "http://127.0.0.1:8080/doc/adduser/"
        << "/doc/"
        << "http://127.0.0.1:8080/doc/";
    QTest::newRow("absolute, its scheme in lower case")
        << b << "HTTP://SITE.EXAMPLE/A.PNG"
        << "http://SITE.EXAMPLE/A.PNG";
    QTest::newRow("a name that begins with http is relative")
        << b << "httpd.conf" << kBase + "/httpd.conf";
    QTest::newRow("other schemes stay as written") << b << "javascript:void(0)"
                                                   << "javascript:void(0)";
    QTest::newRow("query of a page") << "http://h/index.php?id=2"
                                     << "?id=3"
                                     << "http://h/index.php?id=3";
    QTest::newRow("escapes kept as written")
        << b << "a%20b%7e%2f%C3%AF%25.txt"
        << kBase + "/a%20b%7e%2f%C3%AF%25.txt";
    QTest::newRow("an escape at the very end")
        << b << "a%20" << kBase + "/a%20";
    QTest::newRow("a raw letter at the very end")
        << b << QString::fromUtf8("caf\u00e9")
        << kBase + QString::fromUtf8("/caf\u00e9");
    QTest::newRow("raw blanks and letters kept")
        << b << "raw space/na\u00efve.txt"
        << kBase + "/raw space/na\u00efve.txt";
    QTest::newRow("a lone percent and odd bytes kept")
        << b << "100%.txt?a={b}|c^`<>\\" << kBase + "/100%.txt?a={b}|c^`<>\\";
    QTest::newRow("dot segments of a raw name") << "http://h/x y/z/"
                                                << "../%2e%2e/a b"
                                                << "http://h/x y/%2e%2e/a b";
    QTest::newRow("no scheme: one slash dropped") << "h.example/a/"
                                                  << "/x.png"
                                                  << "h.example/a/x.png";
    QTest::newRow("no scheme: two slashes keep one") << "h.example/"
                                                     << "//x.png"
                                                     << "h.example//x.png";
    QTest::newRow("no scheme: dot dot kept") << "h.example/a/"
                                             << "../x.png"
                                             << "h.example/a/../x.png";
  }
  void Resolution() {
    QFETCH(QString, page);
    QFETCH(QString, value);
    QFETCH(QString, address);
    QCOMPARE(ResolveLink(value, PageAt(page)), address);
  }

  void SortLinks_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("sort");
    QTest::newRow("name descending") << kBase + "/?C=N;O=D" << true;
    QTest::newRow("lower case") << kBase + "/?c=m;o=a" << true;
    QTest::newRow("order before column") << kBase + "/;O=D?C=N" << false;
    QTest::newRow("no order") << kBase + "/?C=N" << false;
    QTest::newRow("no slash before") << kBase + "?C=N;O=D" << false;
    QTest::newRow("plain folder") << kBase + "/sub/" << false;
  }
  void SortLinks() {
    QFETCH(QString, address);
    QFETCH(bool, sort);
    QCOMPARE(IsSortLink(address), sort);
  }

  // What one link leaves behind: the rows and the queue.
  void Handling_data() {
    QTest::addColumn<bool>("source");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("queued");
    const QStringList none;
    QTest::newRow("source file listed")
        << true << "img/a.png" << kStart << QStringList{kBase + "/img/a.png"}
        << none;
    QTest::newRow("source without a dot is still a file")
        << true << "script" << kStart << QStringList{kBase + "/script"} << none;
    QTest::newRow("source on another site")
        << true << "http://other.example/a.png" << kStart << none << none;
    QTest::newRow("same site in other case")
        << true << "HTTP://SITE.EXAMPLE/A.PNG" << kStart
        << QStringList{"http://SITE.EXAMPLE/A.PNG"} << none;
    QTest::newRow("climbing file resolved")
        << true << "../a.png" << kStart
        << QStringList{"http://site.example/a.png"} << none;
    QTest::newRow("climbing past the root stays on the site")
        << true << "../../../a.png" << kStart
        << QStringList{"http://site.example/a.png"} << none;
    QTest::newRow("source with @ in its path listed")
        << true << "me@site.example/a.png" << kStart
        << QStringList{kBase + "/me@site.example/a.png"} << none;
    QTest::newRow("logo@2x.png listed")
        << false << "logo@2x.png" << kStart
        << QStringList{kBase + "/logo@2x.png"} << none;
    QTest::newRow("user@host.log listed")
        << true << "user@host.log" << kStart
        << QStringList{kBase + "/user@host.log"} << none;
    QTest::newRow("@types/ queued") << false << "@types/" << kStart << none
                                    << QStringList{kBase + "/@types/"};
    QTest::newRow("source file:// dropped")
        << true << "http://site.example/file://a.png" << kStart << none << none;
    QTest::newRow("reference page is a file")
        << false << "page.html" << kStart << QStringList{kBase + "/page.html"}
        << none;
    QTest::newRow("reference folder queued")
        << false << "sub/" << kStart << none << QStringList{kBase + "/sub/"};
    QTest::newRow("reference folder without slash")
        << false << "sub" << kStart << none << QStringList{kBase + "/sub"};
    QTest::newRow("sort link dropped")
        << false << "?C=N;O=D" << kStart << none << none;
    QTest::newRow("query alone: another view of the page")
        << false << "?sort=name&order=asc" << kStart << none << none;
    QTest::newRow("query alone, even with a dot")
        << false << "?view=list.html" << kStart << none << none;
    QTest::newRow("absolute sort link dropped")
        << false << kBase + "/?C=M;O=A" << kStart << none << none;
    QTest::newRow("folder with a query queued")
        << false << "sub/?x=1" << kStart << none
        << QStringList{kBase + "/sub/?x=1"};
    QTest::newRow("mailto dropped")
        << false << "mailto:me@site.example" << kStart << none << none;
    // Dropped for their schemes, also where the same-site test lets them by.
    QTest::newRow("mailto without a dot, empty start")
        << false << "mailto:root@localhost" << QString() << none << none;
    QTest::newRow("mailto in capitals after a blank")
        << true << " MAILTO:A@B.COM" << QString() << none << none;
    QTest::newRow("ftp file, empty start")
        << true << "ftp://ftp.example/a.txt" << QString() << none << none;
    QTest::newRow("file:// file, empty start")
        << false << "file:///C:/a.txt" << QString() << none << none;
    QTest::newRow("javascript file, empty start")
        << true << "javascript:load('a.js')" << QString() << none << none;
    QTest::newRow("anchor ends at the page itself")
        << false << "#top" << kStart << none << QStringList{kBase + "/"};
    QTest::newRow("javascript dropped")
        << false << "javascript:void(0)" << kStart << none << none;
    QTest::newRow("root-relative folder outside the start dropped")
        << false << "/" << kBase << none << none;
    QTest::newRow("root-relative folder inside the start queued")
        << false << "/docs/sub/" << kBase << none
        << QStringList{kBase + "/sub/"};
    QTest::newRow("foreign folder dropped")
        << false << "http://other.example/x/" << kStart << none << none;
    QTest::newRow("foreign file dropped")
        << false << "http://other.example/x.html" << kStart << none << none;
    QTest::newRow("empty start: every address is the site")
        << true << "http://other.example/a.png" << QString()
        << QStringList{"http://other.example/a.png"} << none;
    QTest::newRow("climbing folder queued where it leads")
        << false << "../up/" << kStart << none
        << QStringList{"http://site.example/up/"};
    QTest::newRow("same folder again is the page")
        << false << "./" << kStart << none << QStringList{kBase + "/"};
    const QString longest(LinkHandler::kMaxFolderBytes - kBase.size() - 1, 'x');
    QTest::newRow("folder of the longest length queued")
        << false << longest << kStart << none
        << QStringList{kBase + "/" + longest};
    QTest::newRow("longer folder not queued")
        << false << longest + "y" << kStart << none << none;
    QTest::newRow("longer in UTF-8 bytes not queued")
        << false << longest.chopped(1) + "\u00e9" << kStart << none << none;
    QTest::newRow("3,000 letters of three bytes not queued")
        << false << QString(3000, QChar(0x20ac)) + "/" << kStart << none
        << none;
    QTest::newRow("dots inside a name are no segment")
        << false << "v1..2/" << kStart << none
        << QStringList{kBase + "/v1..2/"};
  }
  void Handling() {
    QFETCH(bool, source);
    QFETCH(QString, value);
    QFETCH(QString, start);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, queued);
    FakeFileList list;
    PagesToVisit pages;
    LinkHandler handler(list, pages, [&] { return start; });
    handler.HandleLink(source ? LinkKind::kSource : LinkKind::kReference, value,
                       kPage);
    QCOMPARE(Rows(list), rows);
    QCOMPARE(Queued(pages), queued);
  }

  // With a password in the start address, the site's links all hold it.
  void PasswordInTheStartAddress() {
    const QString start = "http://alice:s3cret@site.example/docs";
    FakeFileList list;
    PagesToVisit pages;
    LinkHandler handler(list, pages, [&] { return start; });
    handler.HandleLink(LinkKind::kReference, "a.txt", PageAt(start + "/"));
    handler.HandleLink(LinkKind::kReference, "sub/", PageAt(start + "/"));
    QCOMPARE(Rows(list), QStringList(start + "/a.txt"));
    QCOMPARE(Queued(pages), QStringList(start + "/sub/"));
  }

  void ListedFilesAreNotAddedAgainButOtherCaseIs() {
    FakeFileList list;
    PagesToVisit pages;
    LinkHandler handler(list, pages, [] { return kStart; });
    handler.HandleLink(LinkKind::kSource, "a.png", kPage);
    handler.HandleLink(LinkKind::kReference, "a.png", kPage);
    handler.HandleLink(LinkKind::kSource, "A.png", kPage);
    QCOMPARE(Rows(list), QStringList({kBase + "/a.png", kBase + "/A.png"}));
  }

  void StartAddressIsReadForEveryTest() {
    FakeFileList list;
    PagesToVisit pages;
    QString start = kStart;
    LinkHandler handler(list, pages, [&] { return start; });
    handler.HandleLink(LinkKind::kSource, "a.png", kPage);
    start = "http://elsewhere.example";
    handler.HandleLink(LinkKind::kSource, "b.png", kPage);
    QCOMPARE(Rows(list), QStringList({kBase + "/a.png"}));
  }

  void QueueKeysIgnoreCaseWhileQueued() {
    PagesToVisit pages;
    pages.Append("http://s/start");  // no key
    pages.Append("http://s/a/", "http://s/a/");
    pages.Append("http://s/A/", "http://s/A/");
    pages.Append("http://s/start", "http://s/start");  // keys only clash
    QCOMPARE(Queued(pages),
             QStringList({"http://s/start", "http://s/a/", "http://s/start"}));
    pages.Remove(2);
    pages.Append("http://S/A/", "http://S/A/");  // its key is free again
    QCOMPARE(Queued(pages),
             QStringList({"http://s/start", "http://s/start", "http://S/A/"}));
  }
};

}  // namespace trawlbox

QTEST_GUILESS_MAIN(trawlbox::LinkHandlingTest)
#include "link_handling_test.moc"
